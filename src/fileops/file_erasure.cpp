#include "fileops/file_erasure.h"

#include <string>

#include "platform/disk/disk.h"
#include "platform/disk/event_log.h"
#include "platform/disk/trash.h"

namespace zelkor::fileops {

namespace {

bool isGone(std::int16_t code) { return code == platform::kFileNotFound || code == platform::kPathNotFound; }

platform::FileEvent eventOf(std::int16_t code, bool wiped, bool trashed) {
    using platform::FileEvent;
    if (code != platform::kDosOk) return wiped ? FileEvent::wipedNotErased : FileEvent::notErased;
    if (trashed) return FileEvent::trashed;
    return wiped ? FileEvent::wiped : FileEvent::erased;
}

}  // namespace

// A wipe whose erase is then refused (the directory keeps its names) has overwritten the data:
// said so, since the file that stays no longer holds what it held. A wipe that failed leaves
// the file where it is (the batch erases no such file): it may still hold old data, and erasing
// it would hand that data to the free space while the window said it was gone. No mode is
// changed: erasing a name needs no permission on the file, and a hard link shares its mode with
// names outside the drive. The host path is taken before the file goes, for the log.
namespace {

// How a file's event goes to the log: written before the next file is begun, or held with the
// events of the batch's other files (the caller writes them).
enum class Logging : std::uint8_t { now, held };

// What came of the file, and its event in the log; reason for a refusal, the disk services'
// own when empty.
Erasure recorded(std::int16_t code, bool wiped, bool trashing, const std::string& hostPath, std::string_view path,
                 const std::string& trashPath, std::string_view reason = {}, Logging logging = Logging::now) {
    Outcome outcome = code == platform::kDosOk || isGone(code) ? Outcome::erased
                    : wiped                                   ? Outcome::wipedOnly
                                                              : Outcome::refused;
    const platform::FileEvent event = eventOf(code, wiped, trashing);
    if (!platform::eventLogOn()) return {outcome, true, event};
    if (code != platform::kDosOk && reason.empty()) reason = platform::failureReason(code);
    platform::FileRecord record{event, hostPath, path, trashPath, reason};
    if (logging == Logging::held) {
        platform::holdFileEvent(record);
        return {outcome, true, event};
    }
    return {outcome, platform::logFileEvent(record), event};
}

}  // namespace

Erasure eraseCataloguedFile(std::string_view path) {
    std::string hostPath;
    if (platform::eventLogOn()) platform::hostPathOf(path, hostPath);
    const bool trashing = platform::trashOn();
    std::string trashPath;
    std::int16_t code = trashing ? platform::trashFile(path, trashPath) : platform::eraseFile(path);
    return recorded(code, false, trashing, hostPath, path, trashPath);
}

namespace {

Erasure leftInPlace(std::string_view path, Outcome outcome, platform::FileEvent event, std::string_view reason) {
    if (!platform::eventLogOn()) return {outcome, true, event};
    std::string hostPath;
    platform::hostPathOf(path, hostPath);
    return {outcome, platform::logFileEvent({event, hostPath, path, {}, reason}), event};
}

}  // namespace

Erasure keptCataloguedFile(std::string_view path) {
    return leftInPlace(path, Outcome::kept, platform::FileEvent::kept, {});
}

Erasure refusedCataloguedFile(std::string_view path, std::string_view reason) {
    return leftInPlace(path, Outcome::refused, platform::FileEvent::notErased, reason);
}

bool erasesInBatch(const WipeBuffer* wipe) { return wipe != nullptr || !platform::trashOn(); }

void startCataloguedErase(std::string_view path, std::string& hostPath, const WipeBuffer* wipe) {
    const platform::WipeRecords records{wipe != nullptr ? wipe->bytes : nullptr, kWipeRecordSize, wipeRecordCount};
    platform::startErase(path, platform::eventLogOn() ? &hostPath : nullptr, wipe != nullptr ? &records : nullptr);
}

Erasure finishCataloguedErase(std::string_view path, const std::string& hostPath) {
    platform::WipeDone wipe = platform::WipeDone::notAsked;
    const std::int16_t code = platform::finishErase(&wipe);
    if (wipe == platform::WipeDone::failed) {
        const std::string reason = "wipe failed: " + std::string(platform::failureReason(code));
        return recorded(platform::kWriteFault, false, false, hostPath, path, std::string{}, reason, Logging::held);
    }
    return recorded(code, wipe == platform::WipeDone::wiped, false, hostPath, path, std::string{}, {}, Logging::held);
}

bool writeHeldEvents() { return platform::writeHeldFileEvents(); }

}  // namespace zelkor::fileops
