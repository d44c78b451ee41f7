/*
 * Turns a DOS path into the identity of a regular file, or into a read-only descriptor together
 * with that identity. Paths go through the path walk first, and a kind other than regular in the
 * listing is refused. Opening then takes two steps, which openForReading runs back to back: one
 * yields a directory descriptor and host name, the other opens that name and asks the open
 * descriptor what it really is. Identities taken at different times are compared to notice a file
 * that was replaced or altered.
 */
#include "platform/disk/content/content_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/disk/disk.h"
#include "platform/disk/disk_paths.h"

namespace zelkor::platform {

namespace {

// The device numbers have no bit here because statx fills them in whatever the mask.
constexpr unsigned int kIdentityFields =
    STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_MNT_ID;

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

// The entry the path names through the path walk, when its listing says it is a regular file.
std::int16_t locateRegular(std::string_view path, OpenedDirectory& directory, FoundEntry& found) {
    std::string_view last;
    std::int16_t code = locateEntry(path, directory, last, found);
    if (code != kDosOk) return code;
    return found.kind == EntryKind::regular ? std::int16_t{kDosOk} : std::int16_t{kAccessDenied};
}

}  // namespace

std::int16_t identifyFile(std::string_view path, FileIdentity& identity) {
    OpenedDirectory directory;
    FoundEntry found;
    std::int16_t code = locateRegular(path, directory, found);
    struct statx sx {};
    if (code == kDosOk) code = entryOnDrive(directory, found, sx);
    if (code != kDosOk) return code;
    // The kind in the listing may be out of date, so the mode statx just gave decides.
    if (!S_ISREG(sx.stx_mode)) return kAccessDenied;
    identity = identityOf(sx);
    return kDosOk;
}

std::int16_t currentIdentity(std::string_view path, FileIdentity& identity) { return identifyFile(path, identity); }

std::int16_t findForOpening(std::string_view path, int& directoryFd, std::string& hostName, const DriveRoot*& drive) {
    // Set before the lookup, so a caller sees -1 when the path is refused.
    directoryFd = -1;
    OpenedDirectory directory;
    FoundEntry found;
    std::int16_t code = locateRegular(path, directory, found);
    if (code != kDosOk) return code;
    drive = directory.drive;
    directoryFd = directory.handOver();
    if (directoryFd < 0) return errno == EMFILE || errno == ENFILE ? std::int16_t{kTooManyOpenFiles} : std::int16_t{kAccessDenied};
    hostName = std::move(found.hostName);
    return kDosOk;
}

// The listing said a regular file: it is opened read-only without following a link and without
// waiting (a FIFO put in its place since opens at once, and is then refused with anything else
// that is not a regular file of the drive).
std::int16_t openFoundFile(int directoryFd, const std::string& hostName, const DriveRoot& drive, int& fd,
                           FileIdentity& identity) {
    fd = -1;
    constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int opened = openat(directoryFd, hostName.c_str(), kFlags | O_NOATIME);
    // Linux grants O_NOATIME only to the file's owner or a privileged process, so EPERM earns a
    // second try without it.
    if (opened < 0 && errno == EPERM) opened = openat(directoryFd, hostName.c_str(), kFlags);  // not its owner
    // Kept before close, which may overwrite errno.
    int error = errno;
    // Closed whether or not the open succeeded, so the caller must not close it again.
    close(directoryFd);
    if (opened < 0) {
        if (error == EMFILE || error == ENFILE) return kTooManyOpenFiles;
        return error == ENOENT ? std::int16_t{kFileNotFound} : std::int16_t{kAccessDenied};
    }
    struct statx sx {};
    // The empty path with AT_EMPTY_PATH asks about the open file itself, so a rename after the
    // open cannot change the answer.
    if (statx(opened, "", AT_EMPTY_PATH, kIdentityFields, &sx) != 0 || !S_ISREG(sx.stx_mode) ||
        !onDriveFileSystem(drive, sx)) {
        close(opened);
        return kAccessDenied;
    }
    identity = identityOf(sx);
    fd = opened;
    return kDosOk;
}

std::int16_t openForReading(std::string_view path, FileIdentity& identity, bool known, int& fd) {
    fd = -1;
    int directoryFd = -1;
    std::string hostName;
    const DriveRoot* drive = nullptr;
    std::int16_t code = findForOpening(path, directoryFd, hostName, drive);
    if (code != kDosOk) return code;
    FileIdentity now;
    code = openFoundFile(directoryFd, hostName, *drive, fd, now);
    if (code != kDosOk) return code;
    // A file rewritten at the same size with its old modification time put back still differs in
    // its change time, and is refused.
    if (known && !(now == identity)) {
        close(fd);
        fd = -1;
        return kAccessDenied;
    }
    // Reached only on success: a refusal leaves the caller's identity as it was.
    identity = now;
    return kDosOk;
}

bool identityNow(int fd, FileIdentity& identity) {
    struct statx sx {};
    if (statx(fd, "", AT_EMPTY_PATH, kIdentityFields, &sx) != 0) return false;
    identity = identityOf(sx);
    return true;
}

bool unchangedSince(int fd, const FileIdentity& identity) {
    FileIdentity now;
    // False also when the host cannot tell, so it does not prove a change.
    return identityNow(fd, now) && now == identity;
}

}  // namespace zelkor::platform
