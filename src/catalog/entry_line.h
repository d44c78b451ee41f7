// The line of a list entry that the Display Lists and File Deletion dialogs show.
#pragma once

#include "catalog/records.h"
#include "input/path_rows.h"

namespace zelkor::catalog {

// Short names: the end of the directory path (its last 26 characters), the name and a line end.
void writeEntryLine(const FileEntry& entry);

// Host names: the entry's whole path from the drive letter, laid over rows from firstColumn and
// shortened in its middle only past maxRows rows (input/path_rows.h).
input::PathRows entryRows(const FileEntry& entry, int firstColumn, int maxRows);

}  // namespace zelkor::catalog
