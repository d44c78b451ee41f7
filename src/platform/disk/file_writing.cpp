/*
 * Takes an entry from a listing to a checked path-only descriptor, and from there to a writable
 * descriptor or a mode change without using the entry's name again. New files are the exception:
 * they are created by name, and only where nothing has that name. Failures come back as DOS codes,
 * some with the host's reason kept.
 */
#include "platform/disk/file_writing.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/disk/disk.h"
#include "platform/disk/host_paths.h"
#include "platform/disk/refusals.h"

namespace zelkor::platform {

std::int16_t openEntryPath(const OpenedDirectory& directory, const FoundEntry& found, int& pathFd,
                           struct statx& sx) {
    pathFd = openat(directory.fd, found.hostName.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (pathFd < 0) return refuseForErrno(errno);
    unsigned int want = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_MNT_ID | STATX_UID | STATX_GID;
    std::int16_t code = statx(pathFd, "", AT_EMPTY_PATH, want, &sx) != 0 ? refuseForErrno(errno)
                      : !onDriveFileSystem(*directory.drive, sx)         ? refuseBecause(kAccessDenied, "a mount point")
                                                                          : std::int16_t{kDosOk};
    // On failure the descriptor is closed here and set to -1, so the caller closes pathFd only
    // after kDosOk. The code was worked out first because close may change errno.
    if (code != kDosOk) {
        close(pathFd);
        pathFd = -1;
    }
    return code;
}

std::int16_t reopenForWriting(int pathFd, const struct statx& was, int& fd) {
    fd = -1;
    // Tested before the open, since opening a device or a pipe can itself have effects.
    if (!S_ISREG(was.stx_mode)) return kAccessDenied;
    // The descriptor's name leads to the very file (and mount) it holds, whatever has happened to
    // the entry since. O_NONBLOCK and O_NOCTTY: opening it waits for nothing.
    fd = open(DescriptorName(pathFd).text, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    return fd >= 0 ? std::int16_t{kDosOk} : refuseForErrno(errno);
}

// fchmod refuses a path-only descriptor, hence chmod on its /proc name. The mask drops the file
// type bits that callers pass along from statx: 0100444 becomes 0444.
bool changeMode(int pathFd, mode_t mode) { return chmod(DescriptorName(pathFd).text, mode & 07777) == 0; }

std::int16_t createNew(const OpenedDirectory& directory, std::string_view name, mode_t mode, int& fd) {
    return createNew(directory.fd, name, mode, fd);
}

std::int16_t createNew(int directoryFd, std::string_view name, mode_t mode, int& fd) {
    fd = -1;
    if (!isCreatableName(name)) return kPathNotFound;
    // O_EXCL: a name the listing does not show (a mount point, a newcomer) is never opened.
    int created = openat(directoryFd, std::string(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         mode);
    // A name already taken (EEXIST) ends as kAccessDenied, like every failure except a name too
    // long for the host.
    if (created < 0) return errno == ENAMETOOLONG ? kPathNotFound : kAccessDenied;
    fd = created;
    return kDosOk;
}

std::int16_t writeFailureCode(int error) {
    return refuseBecause(error == ENOSPC || error == EDQUOT ? std::int16_t{kDiskFull} : std::int16_t{kWriteFault},
                         std::strerror(error));
}

}  // namespace zelkor::platform
