#include "fileops/secure_wipe.h"

#include "platform/console.h"
#include "platform/disk.h"

namespace zelkor::fileops {

void fillWipeBuffer(WipeBuffer& buffer) {
    for (std::uint8_t& b : buffer.bytes) b = static_cast<std::uint8_t>(32 + platform::randomBelow(25));
}

void wipeFile(std::string_view path, const WipeBuffer& buffer) {
    platform::SearchRecord found;
    if (platform::findFirst(path, 63, found) != platform::kDosOk) return;
    std::uint32_t records = found.size() / kWipeRecordSize + 1;
    platform::RecordFile* file = nullptr;
    if (platform::createRecordFile(path, kWipeRecordSize, file) != platform::kDosOk) return;
    // Once a record cannot be written (the disk is full past the file's old end) the rest cannot.
    for (std::uint32_t i = 0; i < records; ++i) {
        if (platform::writeRecord(file, buffer.bytes) != platform::kDosOk) break;
    }
    platform::closeRecordFile(file);
}

}  // namespace zelkor::fileops
