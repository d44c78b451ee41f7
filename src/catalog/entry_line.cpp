/*
 * Both functions look up the entry's directory path by index and leave layout to input, whose two
 * calls take name and path in opposite order.
 */
#include "catalog/entry_line.h"

#include "input/prompts.h"

namespace zelkor::catalog {

void writeEntryLine(const FileEntry& entry) { input::writePathLine(entry.name(), directoryPath(entry.dirIndex())); }

input::PathRows entryRows(const FileEntry& entry, int firstColumn, int maxRows) {
    return input::layPathRows(directoryPath(entry.dirIndex()), entry.name(), firstColumn, maxRows);
}

}  // namespace zelkor::catalog
