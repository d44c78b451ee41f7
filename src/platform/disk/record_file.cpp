// The secure wipe's record files.
//
// The file is rewritten in place from its first byte, so that its old data blocks receive the
// records (a file cut to length 0 first would get fresh blocks and leave the old data on the
// disk). At close the data is synced, and only then is the file cut to the length written; a
// file whose writing failed is not cut below its old length, so that what the records did not
// reach stays in the file rather than going to the free space with its data. A file with more
// than one hard link is not opened: its data still belongs to its other names. A read-only file
// is made writable for the owner only while it is wiped: the close gives it its old mode back,
// so a file whose erase is then refused keeps it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/disk/disk.h"
#include "platform/disk/file_calls.h"
#include "platform/disk/file_writing.h"
#include "platform/disk/refusals.h"

namespace zelkor::platform {

struct RecordFile {
    int fd = -1;
    std::uint16_t recordSize = 0;
    off_t oldLength = 0;       // as the opened descriptor had it
    off_t written = 0;         // whole records, from the first byte
    bool writeFailed = false;
    bool modeGranted = false;  // the owner's write permission was added for the wipe
    mode_t oldMode = 0;
};

namespace {

// A single-linked regular file of the drive, write permission granted for the wipe if need be.
// What is no file of the name's own gives kAccessDenied; a host that will not let it be written
// gives kWriteFault with its reason.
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
    if (file.modeGranted && !changeMode(pathFd, file.oldMode | S_IWUSR)) {
        code = refuseBecause(kWriteFault, std::strerror(errno));
    }
    if (code == kDosOk && (code = reopenForWriting(pathFd, sx, file.fd)) == kAccessDenied) code = kWriteFault;
    if (code != kDosOk && file.modeGranted) changeMode(pathFd, file.oldMode);
    close(pathFd);
    return code;
}

}  // namespace

std::int16_t createRecordFile(std::string_view path, std::uint16_t recordSize, RecordFile*& file) {
    file = nullptr;
    clearRefusal();
    OpenedDirectory directory;
    std::string_view last;
    FoundEntry found;
    RecordFile opened;
    opened.recordSize = recordSize;
    std::int16_t code = locateEntry(path, directory, last, found);
    if (code == kFileNotFound) {
        code = createNew(directory, last, 0666, opened.fd);
    } else if (code == kDosOk) {
        code = openToWipe(directory, found, opened);
    }
    if (code != kDosOk) return code;
    struct stat st {};
    if (fstat(opened.fd, &st) != 0) {
        code = writeFailureCode(errno);
        if (opened.modeGranted) fchmod(opened.fd, opened.oldMode);
        close(opened.fd);
        return code;
    }
    opened.oldLength = st.st_size;
    file = new RecordFile(opened);
    return kDosOk;
}

std::uint64_t recordFileOldLength(const RecordFile* file) {
    return file != nullptr ? static_cast<std::uint64_t>(file->oldLength) : 0;
}

std::int16_t writeRecord(RecordFile* file, const std::uint8_t* record) {
    if (file == nullptr) return kInvalidHandle;
    if (!writeAllThrough(file->fd, record, file->recordSize)) {
        file->writeFailed = true;
        return writeFailureCode(errno);
    }
    file->written += file->recordSize;
    return kDosOk;
}

// The sync comes first: the records must be on the disk before the file can go, or the host
// drops them with the file and the old blocks keep what they held.
std::int16_t closeRecordFile(RecordFile* file) {
    if (file == nullptr) return kInvalidHandle;
    clearRefusal();
    FileCalls& calls = fileCalls();
    std::int16_t code = kDosOk;
    if (calls.sync(file->fd) != 0) code = writeFailureCode(errno);
    const off_t length = file->writeFailed ? std::max(file->written, file->oldLength) : file->written;
    if (calls.truncate(file->fd, length) != 0 && code == kDosOk) code = writeFailureCode(errno);
    if (file->modeGranted && fchmod(file->fd, file->oldMode) != 0 && code == kDosOk) {
        code = refuseBecause(kAccessDenied, std::strerror(errno));
    }
    if (calls.close(file->fd) != 0 && code == kDosOk) code = writeFailureCode(errno);
    delete file;
    return code;
}

}  // namespace zelkor::platform
