#include "platform/disk/host_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <utility>

#include "platform/disk/disk.h"
#include "platform/disk/disk_paths.h"

namespace zelkor::platform {

DescriptorName::DescriptorName(int fd) { std::snprintf(text, sizeof text, "/proc/self/fd/%d", fd); }

bool descriptorPath(int fd, std::string& path) {
    char target[PATH_MAX];
    ssize_t length = readlink(DescriptorName(fd).text, target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target || target[0] != '/') return false;
    // A directory removed meanwhile has no path left, only the old one with a note after it.
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_nlink == 0) return false;
    path.assign(target, static_cast<std::size_t>(length));
    return true;
}

std::string joinHostPath(std::string_view directory, std::string_view name) {
    std::string path(directory);
    if (path.empty() || path.back() != '/') path.push_back('/');
    path.append(name);
    return path;
}

void hostPathIn(const OpenedDirectory& directory, std::string_view last, const FoundEntry* found,
                std::string& hostPath) {
    hostPath.clear();
    std::string directoryPath;
    if (directory.fd < 0 || !descriptorPath(directory.fd, directoryPath)) return;
    if (last.empty() || isDotName(last)) {
        hostPath = std::move(directoryPath);
        return;
    }
    hostPath = joinHostPath(directoryPath, found != nullptr ? std::string_view(found->hostName) : last);
}

std::int16_t hostPathOf(std::string_view path, std::string& hostPath) {
    hostPath.clear();
    OpenedDirectory directory;
    std::string_view last;
    std::int16_t code = openContainingDirectory(path, directory, last);
    if (code != kDosOk) return code;
    FoundEntry found;
    bool named = !last.empty() && !isDotName(last) && findEntry(directory, last, found, code);
    hostPathIn(directory, last, named ? &found : nullptr, hostPath);
    return hostPath.empty() ? kPathNotFound : kDosOk;
}

}  // namespace zelkor::platform
