#include "fileops/secure_wipe.h"

#include "platform/disk/disk.h"
#include "platform/machine/machine_services.h"

namespace zelkor::fileops {

void fillWipeBuffer(WipeBuffer& buffer) {
    for (std::uint8_t& b : buffer.bytes) b = static_cast<std::uint8_t>(32 + platform::randomBelow(25));
}

std::uint64_t wipeRecordCount(std::uint64_t length) { return length / kWipeRecordSize + 1; }

namespace {

Wipe failedBecause(std::int16_t code) { return {WipeOutcome::failed, std::string(platform::failureReason(code))}; }

}  // namespace

Wipe wipeFile(std::string_view path, const WipeBuffer& buffer) {
    platform::SearchRecord found;
    if (platform::findFirst(path, 63, found) != platform::kDosOk) return {WipeOutcome::notOverwritten, {}};
    platform::RecordFile* file = nullptr;
    std::int16_t code = platform::createRecordFile(path, kWipeRecordSize, file);
    if (code == platform::kAccessDenied || code == platform::kFileNotFound || code == platform::kPathNotFound) {
        return {WipeOutcome::notOverwritten, {}};
    }
    if (code != platform::kDosOk) return failedBecause(code);
    const std::uint64_t length = platform::recordFileOldLength(file);
    const std::uint64_t records = wipeRecordCount(length);
    // Once a record cannot be written the rest cannot either. Past the old end that costs
    // nothing (a full disk has no room for the last record's slack); before it, old data stays.
    std::uint64_t written = 0;
    Wipe writing{WipeOutcome::wiped, {}};
    while (written < records) {
        code = platform::writeRecord(file, buffer.bytes);
        if (code != platform::kDosOk) {
            writing = failedBecause(code);
            break;
        }
        ++written;
    }
    code = platform::closeRecordFile(file);
    if (written * kWipeRecordSize < length) return writing;
    if (code != platform::kDosOk) return failedBecause(code);
    return {WipeOutcome::wiped, {}};
}

}  // namespace zelkor::fileops
