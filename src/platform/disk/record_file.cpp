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
#include "platform/disk/listing/descriptors.h"
#include "platform/disk/record_file.h"
#include "platform/disk/refusals.h"

namespace zelkor::platform {

namespace {

// A single-linked regular file of the drive, write permission granted for the wipe if need be.
// What is no file of the name's own gives kAccessDenied; a host that will not let it be written
// gives kWriteFault with its reason, and one short of descriptors kTooManyOpenFiles.
std::int16_t openToWipe(const OpenedDirectory& directory, const FoundEntry& found, RecordFile& file) {
    if (found.kind != EntryKind::regular) return kAccessDenied;
    int pathFd = -1;
    struct statx sx {};
    std::int16_t code = openEntryPath(directory, found, pathFd, sx);
    if (code != kDosOk) return pathFd < 0 && outOfDescriptors(errno) ? refuseBecause(kTooManyOpenFiles, {}) : code;
    if (!S_ISREG(sx.stx_mode) || sx.stx_nlink != 1) {
        close(pathFd);
        return kAccessDenied;
    }
    file.oldMode = sx.stx_mode & 07777;
    file.modeGranted = (sx.stx_mode & S_IWUSR) == 0;
    if (file.modeGranted && !changeMode(pathFd, file.oldMode | S_IWUSR)) {
        code = refuseBecause(kWriteFault, std::strerror(errno));
    }
    if (code == kDosOk) {
        code = reopenForWriting(pathFd, sx, file.fd);
        if (code != kDosOk && outOfDescriptors(errno)) {
            code = refuseBecause(kTooManyOpenFiles, {});
        } else if (code == kAccessDenied) {
            code = kWriteFault;
        }
    }
    if (code != kDosOk && file.modeGranted) changeMode(pathFd, file.oldMode);
    close(pathFd);
    return code;
}

// The old length, from the file as opened.
std::int16_t takeOldLength(RecordFile& file) {
    struct stat st {};
    if (fstat(file.fd, &st) == 0) {
        file.oldLength = st.st_size;
        return kDosOk;
    }
    std::int16_t code = writeFailureCode(errno);
    if (file.modeGranted) fchmod(file.fd, file.oldMode);
    close(file.fd);
    file.fd = -1;
    return code;
}

}  // namespace

std::int16_t openRecordFile(OpenedDirectory& directory, const FoundEntry& found, std::uint16_t recordSize,
                            RecordFile& file) {
    file = RecordFile{};
    file.recordSize = recordSize;
    std::int16_t code = openToWipe(directory, found, file);
    if (code == kTooManyOpenFiles) {
        directory.giveOthersBack();
        code = openToWipe(directory, found, file);
    }
    return code == kDosOk ? takeOldLength(file) : code;
}

int writeRecordRun(RecordFile& file, const std::uint8_t* run, std::size_t runSize, std::uint64_t bytes) {
    FileCalls& calls = fileCalls();
    for (std::uint64_t left = bytes; left > 0;) {
        // After a short write the next one begins within a record: the run from the same place.
        const auto into = static_cast<std::size_t>(static_cast<std::uint64_t>(file.written) % file.recordSize);
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(left, runSize - into));
        ssize_t written = calls.write(file.fd, run + into, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            file.writeFailed = true;
            return written < 0 ? errno : EIO;
        }
        file.written += written;
        left -= static_cast<std::uint64_t>(written);
    }
    return 0;
}

// The sync comes first: the records must be on the disk before the file can go, or the host
// drops them with the file and the old blocks keep what they held.
CloseFailure closeRecords(RecordFile& file) {
    FileCalls& calls = fileCalls();
    CloseFailure failure;
    auto failed = [&failure](int error, bool ofMode = false) {
        if (failure.error == 0) failure = {error, ofMode};
    };
    if (calls.sync(file.fd) != 0) failed(errno);
    const off_t length = file.writeFailed ? std::max(file.written, file.oldLength) : file.written;
    if (calls.truncate(file.fd, length) != 0) failed(errno);
    if (file.modeGranted && fchmod(file.fd, file.oldMode) != 0) failed(errno, true);
    if (calls.close(file.fd) != 0) failed(errno);
    file.fd = -1;
    return failure;
}

std::int16_t closeFailureCode(const CloseFailure& failure) {
    if (failure.error == 0) return kDosOk;
    return failure.ofMode ? refuseBecause(kAccessDenied, std::strerror(failure.error)) : writeFailureCode(failure.error);
}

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
        if (code == kDosOk) code = takeOldLength(opened);
    } else if (code == kDosOk) {
        code = openRecordFile(directory, found, recordSize, opened);
    }
    if (code != kDosOk) return code;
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

std::int16_t closeRecordFile(RecordFile* file) {
    if (file == nullptr) return kInvalidHandle;
    clearRefusal();
    std::int16_t code = closeFailureCode(closeRecords(*file));
    delete file;
    return code;
}

}  // namespace zelkor::platform
