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
// the file where it is: it may still hold old data, and erasing it would hand that data to the
// free space while the window said it was gone. No mode is changed: erasing a name needs no
// permission on the file, and a hard link shares its mode with names outside the drive. The host
// path is taken before the file goes, for the log.
namespace {

// What came of the file, and its event in the log; reason for a refusal, the disk services'
// own when empty.
Erasure recorded(std::int16_t code, bool wiped, bool trashing, const std::string& hostPath, std::string_view path,
                 const std::string& trashPath, std::string_view reason = {}) {
    Outcome outcome = code == platform::kDosOk || isGone(code) ? Outcome::erased
                    : wiped                                   ? Outcome::wipedOnly
                                                              : Outcome::refused;
    const platform::FileEvent event = eventOf(code, wiped, trashing);
    if (!platform::eventLogOn()) return {outcome, true, event};
    if (code != platform::kDosOk && reason.empty()) reason = platform::failureReason(code);
    platform::FileRecord record{event, hostPath, path, trashPath, reason};
    return {outcome, platform::logFileEvent(record), event};
}

}  // namespace

Erasure eraseCataloguedFile(std::string_view path, const WipeBuffer* wipe) {
    std::string hostPath;
    if (platform::eventLogOn()) platform::hostPathOf(path, hostPath);
    const Wipe wiped = wipe != nullptr ? wipeFile(path, *wipe) : Wipe{WipeOutcome::notOverwritten, {}};
    if (wiped.outcome == WipeOutcome::failed) {
        return recorded(platform::kWriteFault, false, false, hostPath, path, std::string{}, "wipe failed: " + wiped.reason);
    }
    const bool trashing = wipe == nullptr && platform::trashOn();
    std::string trashPath;
    std::int16_t code = trashing ? platform::trashFile(path, trashPath) : platform::eraseFile(path);
    return recorded(code, wiped.outcome == WipeOutcome::wiped, trashing, hostPath, path, trashPath);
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

bool erasesInBatch(const WipeBuffer* wipe) { return wipe == nullptr && !platform::trashOn(); }

void startCataloguedErase(std::string_view path, std::string& hostPath) {
    platform::startErase(path, platform::eventLogOn() ? &hostPath : nullptr);
}

Erasure finishCataloguedErase(std::string_view path, const std::string& hostPath) {
    return recorded(platform::finishErase(), false, false, hostPath, path, std::string{});
}

}  // namespace zelkor::fileops
