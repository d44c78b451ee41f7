// The one-row line of a list entry that the Display Lists and File Deletion dialogs show.
#pragma once

#include "catalog/records.h"

namespace zelkor::catalog {

// Short names: the end of the directory path (its last 26 characters), the name and a line end.
// Host names: as much of the path's end as fits the row, the name's end kept, shown through
// code page 437, and a line end.
void writeEntryLine(const FileEntry& entry);

}  // namespace zelkor::catalog
