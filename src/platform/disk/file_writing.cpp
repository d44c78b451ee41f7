#include "platform/disk/file_writing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/disk/disk.h"
#include "platform/disk/disk_paths.h"
#include "platform/disk/listing/readahead.h"

namespace zelkor::platform {

namespace {

// Opens an entry the directory listed as a regular file. A read-only file is refused as the
// disk operating system refuses it, whoever runs the program. O_NONBLOCK keeps a FIFO that has
// taken the name since from blocking the open; the fstat then refuses it.
std::int16_t openExisting(const OpenedDirectory& directory, const FoundEntry& found, ExistingFile existing,
                          bool single, int& fd) {
    if (found.kind != EntryKind::regular) return kAccessDenied;
    int opened = openat(directory.fd, found.hostName.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0) return errno == ENOENT ? kFileNotFound : kAccessDenied;
    struct stat st {};
    bool usable = fstat(opened, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) != 0 &&
                  !(single && st.st_nlink > 1) && (existing == ExistingFile::kept || ftruncate(opened, 0) == 0);
    if (!usable) {
        close(opened);
        return kAccessDenied;
    }
    fd = opened;
    return kDosOk;
}

}  // namespace

std::int16_t openForWriting(std::string_view path, ExistingFile existing, bool single, int& fd) {
    fd = -1;
    dropReadAhead();  // what was read ahead may be about to change
    OpenedDirectory directory;
    std::string_view last;
    std::int16_t code = openContainingDirectory(path, directory, last);
    if (code != kDosOk) return code;
    if (last.empty() || isDotName(last)) return kAccessDenied;  // the directory itself
    FoundEntry found;
    if (findEntry(directory, last, found, code)) return openExisting(directory, found, existing, single, fd);
    if (code != kDosOk) return code;
    if (!isCreatableName(last)) return kPathNotFound;
    // O_EXCL: a name the listing does not show (a mount point, a newcomer) is never opened.
    int created = openat(directory.fd, std::string(last).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         0666);
    if (created < 0) return errno == ENAMETOOLONG ? kPathNotFound : kAccessDenied;
    fd = created;
    return kDosOk;
}

}  // namespace zelkor::platform
