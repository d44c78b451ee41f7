/*
 * Keeps the directories a scan gave up on in one vector, in the order noted, and spells their
 * paths on request.
 */
#include "catalog/directories_not_read.h"

#include <vector>

namespace zelkor::catalog {

namespace {

std::vector<DirectoryNotRead> notRead;

}  // namespace

void forgetDirectoriesNotRead() { notRead = {}; }

void noteDirectoryNotRead(const DirectoryNotRead& directory) { notRead.push_back(directory); }

std::size_t directoriesNotReadCount() { return notRead.size(); }

// The index is not checked, and a later note may move the elements, ending the reference.
const DirectoryNotRead& directoryNotRead(std::size_t i) { return notRead[i]; }

PathText notReadPath(const DirectoryNotRead& directory) {
    if (directory.name == kNoName) return directoryPath(directory.parent);
    return childPath(directory.parent, keptDirectoryName(directory.name));
}

}  // namespace zelkor::catalog
