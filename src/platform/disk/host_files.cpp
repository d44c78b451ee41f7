/*
 * Resolves a host path to an open directory and a last component, so that the name can then be
 * looked up relative to that descriptor. Relative paths start from one shared descriptor, which
 * setStartDirectory must set first.
 */
#include "platform/disk/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/disk/disk.h"

namespace zelkor::platform {

namespace {

int startFd = -1;

}  // namespace

void setStartDirectory(const std::string& directory) {
    if (startFd >= 0) close(startFd);
    startFd = directory.empty() ? -1 : open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

std::int16_t openHostDirectoryOf(std::string_view hostPath, int& directoryFd, std::string& last) {
    directoryFd = -1;
    last.clear();
    const std::size_t cut = hostPath.rfind('/');
    // The slash stays with the directory so that "/r.txt" gives "/" and "r.txt"; "out/r.txt" gives
    // "out/" and "r.txt".
    std::string directory = cut == std::string_view::npos ? "." : std::string(hostPath.substr(0, cut + 1));
    last.assign(cut == std::string_view::npos ? hostPath : hostPath.substr(cut + 1));
    // Refuses an empty path or one ending in a slash, which also keeps front() below from reading
    // an empty view.
    if (last.empty()) return kPathNotFound;
    // Without a start directory (-1, which is no descriptor) a relative path opens nothing.
    const bool relative = hostPath.front() != '/';
    directoryFd = openat(relative ? startFd : AT_FDCWD, directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return directoryFd >= 0 ? kDosOk : kPathNotFound;
}

std::int16_t findHostFile(std::string_view hostPath) {
    int directoryFd = -1;
    std::string last;
    std::int16_t code = openHostDirectoryOf(hostPath, directoryFd, last);
    if (code != kDosOk) return code;
    struct stat st {};
    // A link is judged as itself, so one whose target is gone still counts as found.
    if (fstatat(directoryFd, last.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        code = S_ISDIR(st.st_mode) ? kAccessDenied : kDosOk;  // a directory is no name for a report
    } else {
        code = errno == ENOENT ? kFileNotFound : kPathNotFound;
    }
    close(directoryFd);
    return code;
}

}  // namespace zelkor::platform
