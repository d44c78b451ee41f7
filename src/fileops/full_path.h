// The full path of a catalogued file: its directory's DirectoryTable path, then its name.
#pragma once

#include "catalog/records.h"
#include "platform/base/text.h"

namespace zelkor::fileops {

inline PathText fullPath(const catalog::FileEntry& entry) {
    PathText path = catalog::directoryPath(entry.dirIndex());
    path.append(entry.name());
    return path;
}

}  // namespace zelkor::fileops
