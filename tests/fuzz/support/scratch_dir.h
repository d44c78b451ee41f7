// Scratch directories of a fuzz target: made under $TMPDIR (else /tmp) at start-up and removed
// when the target exits, without ever following a link out of them.
#pragma once

#include <string>

namespace zelkor::fuzz {

// A new empty directory named after its purpose; removed at exit.
std::string makeScratchDirectory(const char* purpose);

// Removes everything below directory (not directory itself), links as links.
void removeBelow(const std::string& directory);

}  // namespace zelkor::fuzz
