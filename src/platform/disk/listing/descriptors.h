// The descriptors the file services hold on to between calls (kept directories, the
// read-ahead's directories), sized from the process's descriptor limit.
#pragma once

#include <cstddef>

namespace zelkor::platform {

// The process's descriptor limit divided by divisor, at most most (most when the limit is
// unlimited or cannot be read). Read afresh on every call: a limit lowered while the program
// runs is seen at once.
std::size_t descriptorShare(std::size_t divisor, std::size_t most);

}  // namespace zelkor::platform
