// Changing, erasing and trashing entries: setFileAttributes, eraseFile and trashFile.
//
// Both act on the entry itself, from the descriptor of the directory that holds it, and never
// through a symbolic link: a link is erased as a link, and it has no read-only bit to change.
// The read-only bit is the owner's write permission; as on the host, it does not keep a file
// from being erased (the deletion clears it first in any case).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/disk/disk.h"
#include "platform/disk/disk_paths.h"
#include "platform/disk/listing/readahead.h"
#include "platform/disk/refusals.h"
#include "platform/disk/trash.h"

namespace zelkor::platform {

namespace {

// Opens the directory holding path and finds the entry its last component names. The
// directory itself ('.', '..', a path ending in a separator) is not an entry one can change.
std::int16_t locate(std::string_view path, OpenedDirectory& directory, FoundEntry& found) {
    dropReadAhead();  // what was read ahead may be about to change
    std::string_view last;
    std::int16_t code = openContainingDirectory(path, directory, last);
    if (code != kDosOk) return code;
    if (last.empty() || isDotName(last)) return kAccessDenied;
    if (findEntry(directory, last, found, code)) return kDosOk;
    return code != kDosOk ? code : std::int16_t{kFileNotFound};
}

}  // namespace

std::int16_t setFileAttributes(std::string_view path, std::uint8_t attributes) {
    OpenedDirectory directory;
    FoundEntry found;
    std::int16_t code = locate(path, directory, found);
    if (code != kDosOk) return code;
    struct stat st {};
    if (fstatat(directory.fd, found.hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return refuseForErrno(errno);
    bool readOnly = (attributes & kAttrReadOnly) != 0;
    if (S_ISLNK(st.st_mode)) return readOnly ? kAccessDenied : kDosOk;  // a link is never read-only
    mode_t mode = readOnly ? st.st_mode & ~S_IWUSR : st.st_mode | S_IWUSR;
    if (mode == st.st_mode) return kDosOk;
    // The no-follow form refuses a name that has become a link since it was looked at.
    if (fchmodat(directory.fd, found.hostName.c_str(), mode & 07777, AT_SYMLINK_NOFOLLOW) != 0) {
        return refuseForErrno(errno);
    }
    return kDosOk;
}

std::int16_t eraseFile(std::string_view path) {
    clearRefusal();
    OpenedDirectory directory;
    FoundEntry found;
    std::int16_t code = locate(path, directory, found);
    if (code != kDosOk) return code;
    if (found.kind == EntryKind::directory) return refuseBecause(kAccessDenied, "a directory");
    // Without AT_REMOVEDIR the host refuses a directory even if one has taken the name since.
    if (unlinkat(directory.fd, found.hostName.c_str(), 0) != 0) {
        if (errno == ENOENT) forgetEntry(directory, found);
        return refuseForErrno(errno);
    }
    forgetEntry(directory, found);
    return kDosOk;
}

// The same checks as the erase, and the mount rule for the entry itself: a file mounted over a
// name of the drive is no file of the drive, and is never moved.
std::int16_t trashFile(std::string_view path, std::string& trashPath) {
    clearRefusal();
    trashPath.clear();
    OpenedDirectory directory;
    FoundEntry found;
    std::int16_t code = locate(path, directory, found);
    if (code != kDosOk) return code;
    if (found.kind == EntryKind::directory) return refuseBecause(kAccessDenied, "a directory");
    struct statx sx {};
    if (statx(directory.fd, found.hostName.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
              STATX_TYPE | STATX_INO | STATX_MNT_ID, &sx) != 0) {
        if (errno == ENOENT) forgetEntry(directory, found);
        return refuseForErrno(errno);
    }
    if (S_ISDIR(sx.stx_mode)) return refuseBecause(kAccessDenied, "a directory");
    if (!onDriveFileSystem(*directory.drive, sx)) return refuseBecause(kAccessDenied, "a mount point");
    code = moveToTrash(directory.fd, found.hostName, sx, trashPath);
    if (code == kDosOk || code == kFileNotFound) forgetEntry(directory, found);
    return code;
}

}  // namespace zelkor::platform
