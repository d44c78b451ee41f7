// The secure wipe's record files.
//
// The file is rewritten in place from its first byte, so that its old data blocks receive the
// records (a file cut to length 0 first would get fresh blocks and leave the old data on the
// disk). At close the data is synced, and only then is the file cut to the length written. A
// file with more than one hard link is not opened: its data still belongs to its other names.
// A read-only file is made writable for the owner only while it is wiped: the close gives it
// its old mode back, so a file whose erase is then refused keeps it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/write_all.h"
#include "platform/disk/disk.h"
#include "platform/disk/file_writing.h"

namespace zelkor::platform {

struct RecordFile {
    int fd = -1;
    std::uint16_t recordSize = 0;
    off_t written = 0;
    bool modeGranted = false;  // the owner's write permission was added for the wipe
    mode_t oldMode = 0;
};

namespace {

// A single-linked regular file of the drive, write permission granted for the wipe if need be.
std::int16_t openToWipe(const OpenedDirectory& directory, const FoundEntry& found, RecordFile& file) {
    if (found.kind != EntryKind::regular) return kAccessDenied;
    int pathFd = -1;
    struct statx sx {};
    std::int16_t code = openEntryPath(directory, found, pathFd, sx);
    if (code != kDosOk) return code;
    if (!S_ISREG(sx.stx_mode) || sx.stx_nlink != 1) {
        close(pathFd);
        return kAccessDenied;
    }
    file.oldMode = sx.stx_mode & 07777;
    file.modeGranted = (sx.stx_mode & S_IWUSR) == 0;
    if (file.modeGranted && !changeMode(pathFd, file.oldMode | S_IWUSR)) code = kAccessDenied;
    if (code == kDosOk) code = reopenForWriting(pathFd, sx, file.fd);
    if (code != kDosOk && file.modeGranted) changeMode(pathFd, file.oldMode);
    close(pathFd);
    return code;
}

}  // namespace

std::int16_t createRecordFile(std::string_view path, std::uint16_t recordSize, RecordFile*& file) {
    file = nullptr;
    OpenedDirectory directory;
    std::string_view last;
    FoundEntry found;
    RecordFile opened{-1, recordSize, 0, false, 0};
    std::int16_t code = locateEntry(path, directory, last, found);
    if (code == kFileNotFound) {
        code = createNew(directory, last, 0666, opened.fd);
    } else if (code == kDosOk) {
        code = openToWipe(directory, found, opened);
    }
    if (code != kDosOk) return code;
    file = new RecordFile(opened);
    return kDosOk;
}

std::int16_t writeRecord(RecordFile* file, const std::uint8_t* record) {
    if (file == nullptr) return kInvalidHandle;
    if (!writeAll(file->fd, record, file->recordSize)) return writeFailureCode(errno);
    file->written += file->recordSize;
    return kDosOk;
}

std::int16_t closeRecordFile(RecordFile* file) {
    if (file == nullptr) return kInvalidHandle;
    std::int16_t code = kDosOk;
    if (fsync(file->fd) != 0) code = writeFailureCode(errno);
    if (ftruncate(file->fd, file->written) != 0 && code == kDosOk) code = writeFailureCode(errno);
    if (file->modeGranted && fchmod(file->fd, file->oldMode) != 0 && code == kDosOk) code = kAccessDenied;
    if (close(file->fd) != 0 && code == kDosOk) code = writeFailureCode(errno);
    delete file;
    return code;
}

}  // namespace zelkor::platform
