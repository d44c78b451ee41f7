#include "platform/disk/content/content_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "platform/disk/disk.h"
#include "platform/disk/disk_paths.h"
#include "platform/disk/file_writing.h"

namespace zelkor::platform {

namespace {

constexpr unsigned int kIdentityFields = STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME;

bool noDescriptorLeft(int error) { return error == EMFILE || error == ENFILE; }

FileIdentity identityOf(const struct statx& sx) {
    FileIdentity identity;
    identity.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    identity.inode = sx.stx_ino;
    identity.size = sx.stx_size;
    identity.modifiedSeconds = sx.stx_mtime.tv_sec;
    identity.modifiedNanoseconds = sx.stx_mtime.tv_nsec;
    identity.changedSeconds = sx.stx_ctime.tv_sec;
    identity.changedNanoseconds = sx.stx_ctime.tv_nsec;
    return identity;
}

// The entry the path names, opened path-only and asked: a regular file of the drive, or a code.
// pathFd is the caller's to close on success.
std::int16_t openRegularPath(std::string_view path, int& pathFd, struct statx& sx) {
    OpenedDirectory directory;
    std::string_view last;
    FoundEntry found;
    std::int16_t code = locateEntry(path, directory, last, found);
    if (code != kDosOk) return code;
    if (found.kind != EntryKind::regular) return kAccessDenied;
    code = openEntryPath(directory, found, pathFd, sx);
    if (code != kDosOk && noDescriptorLeft(errno)) return kTooManyOpenFiles;
    if (code != kDosOk) return code == kFileNotFound ? code : std::int16_t{kAccessDenied};
    if (!S_ISREG(sx.stx_mode)) {
        close(pathFd);
        return kAccessDenied;
    }
    return kDosOk;
}

}  // namespace

std::int16_t identifyFile(std::string_view path, FileIdentity& identity) {
    int pathFd = -1;
    struct statx sx {};
    std::int16_t code = openRegularPath(path, pathFd, sx);
    if (code != kDosOk) return code;
    close(pathFd);
    identity = identityOf(sx);
    return kDosOk;
}

std::int16_t currentIdentity(std::string_view path, FileIdentity& identity) { return identifyFile(path, identity); }

std::int16_t openForReading(std::string_view path, FileIdentity& identity, bool known, int& fd) {
    fd = -1;
    int pathFd = -1;
    struct statx sx {};
    std::int16_t code = openRegularPath(path, pathFd, sx);
    if (code != kDosOk) return code;
    if (known && !(identityOf(sx) == identity)) {
        close(pathFd);
        return kAccessDenied;
    }
    code = reopenForReading(pathFd, sx, fd);
    bool outOfThem = code != kDosOk && noDescriptorLeft(errno);
    close(pathFd);
    if (outOfThem) return kTooManyOpenFiles;
    if (code != kDosOk) return code;
    identity = identityOf(sx);
    return kDosOk;
}

bool unchangedSince(int fd, const FileIdentity& identity) {
    struct statx sx {};
    return statx(fd, "", AT_EMPTY_PATH, kIdentityFields, &sx) == 0 && identityOf(sx) == identity;
}

}  // namespace zelkor::platform
