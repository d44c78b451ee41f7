#include "catalog/directories_not_read.h"

#include <vector>

namespace zelkor::catalog {

namespace {

std::vector<DirectoryNotRead> notRead;

}  // namespace

void forgetDirectoriesNotRead() {
    notRead.clear();
    notRead.shrink_to_fit();
}

void noteDirectoryNotRead(std::string_view path, NotReadReason reason, std::int16_t code) {
    notRead.push_back({std::string(path), reason, code});
}

std::size_t directoriesNotReadCount() { return notRead.size(); }

const DirectoryNotRead& directoryNotRead(std::size_t i) { return notRead[i]; }

}  // namespace zelkor::catalog
