// The duplicate finder with the content check (--same-content): a name run splits into groups
// of files with equal bytes, and each group of two or more goes into the new list.
#pragma once

namespace zelkor::search {

// The Find Duplicates window four rows taller: "checked N" and "read N MB" run while the files
// are compared; then "differ N" (files set aside: no other file of their name holds their
// bytes), "unreadable N" (erased already, gone, not a regular file, unreadable, or changed
// while compared), the result line and "press any key". The groups it found replace those of
// the search before (content_groups.h). With no list slot free nothing is read, and nothing
// changes.
void findSameContentDuplicates();

}  // namespace zelkor::search
