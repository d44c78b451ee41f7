#include "platform/disk/host_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <utility>

#include "platform/disk/disk.h"
#include "platform/disk/disk_paths.h"
#include "platform/disk/drives.h"
#include "platform/disk/listing/directory_cache.h"
#include "platform/disk/listing/directory_names.h"
#include "platform/disk/listing/short_names.h"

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

namespace {

// The host name a last component stood for in the directory whose names these are, as the scan
// found it: a subdirectory's from its table, a file's from the names the directory gave; the
// component itself where it gave none (a name typed, created as typed). With long names a
// component is its host name, unless it is an alias the long-name services show.
std::string scannedHostName(const DirectoryNames& names, std::string_view component) {
    if (const SubdirectoryName* sub = findSubdirectory(names, component)) return sub->hostName;
    std::string hostName;
    ShortCode code = shortCodeOf(component);
    if (code != kNoShortName && hostNameGiven(namingRecords(names), code, longNames(), hostName)) return hostName;
    return std::string(component);
}

// The path as the scan found it, for a file or a directory gone since: the drive's host
// directory as it is named now, the directories the tables hold and the entry's host name.
// Empty when the tables do not know the way.
void scannedHostPath(std::string_view path, std::string& hostPath) {
    KnownDirectory known;
    std::string_view last;
    std::string rootPath;
    if (!knownContainingDirectory(path, known, last) || !descriptorPath(known.drive->fd, rootPath)) return;
    hostPath = known.isRoot ? rootPath : joinHostPath(rootPath, known.hostPath);
    if (!last.empty() && !isDotName(last)) hostPath = joinHostPath(hostPath, scannedHostName(*known.names, last));
}

// The directory's host path: from the way it was reached by while no directory on it has moved,
// else as the kernel names its descriptor (which has no path for a directory removed).
bool directoryHostPath(const OpenedDirectory& directory, std::string& path) {
    if (directory.wayKnown && directory.drive != nullptr && rootHostPath(*directory.drive, path)) {
        if (!directory.way.empty()) path = joinHostPath(path, directory.way);
        return true;
    }
    return descriptorPath(directory.fd, path);
}

// The host reports no removal of a directory while a descriptor holds it: its links are counted.
bool stillThere(const OpenedDirectory& directory) {
    struct stat st {};
    return fstat(directory.fd, &st) == 0 && st.st_nlink > 0;
}

}  // namespace

bool hostPathIn(std::string_view path, const OpenedDirectory& directory, std::string_view last,
                const FoundEntry* found, std::string& hostPath) {
    hostPath.clear();
    std::string directoryPath;
    const bool reached = directory.fd >= 0 && directoryHostPath(directory, directoryPath);
    if (reached && (last.empty() || isDotName(last))) {
        hostPath = std::move(directoryPath);
    } else if (reached) {
        hostPath = joinHostPath(directoryPath, found != nullptr                ? found->hostName
                                               : directory.names != nullptr ? scannedHostName(*directory.names, last)
                                                                            : std::string(last));
    } else {
        scannedHostPath(path, hostPath);
    }
    return reached;
}

std::int16_t hostPathOf(std::string_view path, std::string& hostPath) {
    OpenedDirectory directory;
    std::string_view last;
    std::int16_t code = openContainingDirectory(path, directory, last);
    FoundEntry found;
    bool named = code == kDosOk && !last.empty() && !isDotName(last) && findEntry(directory, last, found, code);
    bool reached = hostPathIn(path, directory, last, named ? &found : nullptr, hostPath);
    if (reached && directory.wayKnown && !stillThere(directory)) {
        scannedHostPath(path, hostPath);
        reached = false;
    }
    return reached && !hostPath.empty() ? kDosOk : kPathNotFound;
}

}  // namespace zelkor::platform
