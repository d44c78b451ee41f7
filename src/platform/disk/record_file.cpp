// The secure wipe's record files.
//
// The file is rewritten in place from its first byte, so that its old data blocks receive the
// records (a file cut to length 0 first would get fresh blocks and leave the old data on the
// disk). At close the data is synced, and only then is the file cut to the length written. A
// file with more than one hard link is not opened: its data still belongs to its other names.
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
};

std::int16_t createRecordFile(std::string_view path, std::uint16_t recordSize, RecordFile*& file) {
    file = nullptr;
    int fd = -1;
    std::int16_t code = openForWriting(path, ExistingFile::kept, true, fd);
    if (code != kDosOk) return code;
    file = new RecordFile{fd, recordSize, 0};
    return kDosOk;
}

std::int16_t writeRecord(RecordFile* file, const std::uint8_t* record) {
    if (file == nullptr) return kInvalidHandle;
    if (!writeAll(file->fd, record, file->recordSize)) return kWriteFault;
    file->written += file->recordSize;
    return kDosOk;
}

std::int16_t closeRecordFile(RecordFile* file) {
    if (file == nullptr) return kInvalidHandle;
    bool sound = fsync(file->fd) == 0;
    sound = ftruncate(file->fd, file->written) == 0 && sound;
    sound = close(file->fd) == 0 && sound;
    delete file;
    return sound ? kDosOk : kWriteFault;
}

}  // namespace zelkor::platform
