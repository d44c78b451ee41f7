// The duplicate finder: every name run of two or more records into one new list; with the
// content check (--same-content), only the files of a run with equal bytes (same_content.h).
#pragma once

namespace zelkor::search {

void findDuplicates();

}  // namespace zelkor::search
