// What a host directory tree holds, read without following a link: the fuzz targets of the
// file services compare it before and after an operation to see exactly what was touched.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>

namespace zelkor::fuzz {

struct HostNode {
    mode_t mode = 0;          // type and permission bits, as lstat gives them
    off_t size = 0;
    std::string content;      // of a regular file
    std::string linkTarget;   // of a symbolic link
    bool operator==(const HostNode&) const = default;
};

// Every entry below top by its path relative to top ("" is top itself).
using HostTree = std::map<std::string, HostNode>;

HostTree readHostTree(const std::string& top);

// The paths whose entries differ between two readings (added, removed or changed).
std::map<std::string, int> treeDifferences(const HostTree& before, const HostTree& after);

}  // namespace zelkor::fuzz
