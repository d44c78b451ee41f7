// Changing, erasing and trashing entries: setFileAttributes, eraseFile and trashFile.
//
// Both act on the entry itself, from the descriptor of the directory that holds it, and never
// through a symbolic link: a link is erased as a link, and it has no read-only bit to change.
// The read-only bit is the owner's write permission; as on the host, it does not keep a file
// from being erased, and erasing changes no mode. An entry that is a mount point, or lies on
// another mount, is neither changed nor erased.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/disk/disk.h"
#include "platform/disk/file_writing.h"
#include "platform/disk/refusals.h"
#include "platform/disk/trash.h"

namespace zelkor::platform {

std::int16_t setFileAttributes(std::string_view path, std::uint8_t attributes) {
    OpenedDirectory directory;
    std::string_view last;
    FoundEntry found;
    std::int16_t code = locateEntry(path, directory, last, found);
    if (code != kDosOk) return code;
    int pathFd = -1;
    struct statx sx {};
    code = openEntryPath(directory, found, pathFd, sx);
    if (code != kDosOk) return code;
    bool readOnly = (attributes & kAttrReadOnly) != 0;
    mode_t mode = readOnly ? sx.stx_mode & ~S_IWUSR : sx.stx_mode | S_IWUSR;
    if (S_ISLNK(sx.stx_mode)) {
        code = readOnly ? kAccessDenied : kDosOk;  // a link is never read-only
    } else if (mode != sx.stx_mode && !changeMode(pathFd, mode)) {
        code = refuseForErrno(errno);
    }
    close(pathFd);
    return code;
}

namespace {

// The file a path names, for the erase and the trash: a directory there is refused.
std::int16_t locateFile(std::string_view path, OpenedDirectory& directory, FoundEntry& found) {
    clearRefusal();
    std::string_view last;
    std::int16_t code = locateEntry(path, directory, last, found);
    if (code != kDosOk) return code;
    return found.kind == EntryKind::directory ? refuseBecause(kAccessDenied, "a directory") : std::int16_t{kDosOk};
}

}  // namespace

std::int16_t eraseFile(std::string_view path) {
    OpenedDirectory directory;
    FoundEntry found;
    std::int16_t code = locateFile(path, directory, found);
    if (code != kDosOk) return code;
    // Without AT_REMOVEDIR the host refuses a directory even if one has taken the name since, and
    // it never removes a mount point of this process's namespace (EBUSY), whenever it was made.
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
    trashPath.clear();
    OpenedDirectory directory;
    FoundEntry found;
    std::int16_t code = locateFile(path, directory, found);
    if (code != kDosOk) return code;
    struct statx sx {};
    code = entryOnDrive(directory, found, sx);
    if (code == kFileNotFound) forgetEntry(directory, found);
    if (code == kFileNotFound) return refuseForErrno(ENOENT);
    if (code != kDosOk) return refuseBecause(kAccessDenied, "a mount point");
    if (S_ISDIR(sx.stx_mode)) return refuseBecause(kAccessDenied, "a directory");
    code = moveToTrash(directory.fd, found.hostName, sx, trashPath);
    if (code == kDosOk || code == kFileNotFound) forgetEntry(directory, found);
    return code;
}

}  // namespace zelkor::platform
