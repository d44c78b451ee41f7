#include "catalog/entry_line.h"

#include "input/prompts.h"

namespace zelkor::catalog {

void writeEntryLine(const FileEntry& entry) {
    if (foldedNames == 0) {
        input::writePathLine(entry.name(), directoryPath(entry.dirIndex()));
    } else {
        input::writePathTail(directoryPath(entry.dirIndex()), entry.name());
    }
}

}  // namespace zelkor::catalog
