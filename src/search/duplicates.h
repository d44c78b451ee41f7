// The duplicate finder: every name run of two or more records into one new list.
#pragma once

namespace zelkor::search {

void findDuplicates();

}  // namespace zelkor::search
