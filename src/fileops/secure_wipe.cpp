#include "fileops/secure_wipe.h"

#include "platform/disk/disk.h"
#include "platform/machine/console.h"
#include "platform/machine/machine_services.h"

namespace zelkor::fileops {

void fillWipeBuffer(WipeBuffer& buffer) {
    for (std::uint8_t& b : buffer.bytes) b = static_cast<std::uint8_t>(32 + platform::randomBelow(25));
}

std::uint64_t wipeRecordCount(const platform::SearchRecord& found) {
    return found.hostSize() / kWipeRecordSize + 1;
}

bool wipeFile(std::string_view path, const WipeBuffer& buffer) {
    platform::SearchRecord found;
    if (platform::findFirst(path, 63, found) != platform::kDosOk) return false;
    std::uint64_t records = wipeRecordCount(found);
    platform::RecordFile* file = nullptr;
    if (platform::createRecordFile(path, kWipeRecordSize, file) != platform::kDosOk) return false;
    // Once a record cannot be written (the disk is full past the file's old end) the rest cannot.
    std::uint64_t written = 0;
    while (written < records && platform::writeRecord(file, buffer.bytes) == platform::kDosOk) ++written;
    platform::closeRecordFile(file);
    return written > 0;
}

}  // namespace zelkor::fileops
