// One file of a confirmed list: erased (overwritten first in secure mode) or, with the trash on
// and secure mode off, moved into the trash; then its event in the log. A wiped file is never
// trashed: its data is gone, and so it goes too.
#pragma once

#include <string>
#include <string_view>

#include "fileops/secure_wipe.h"
#include "platform/disk/event_log.h"

namespace zelkor::fileops {

// kept: a copy the keep-one rule keeps (kept_copies.h); it stays in the catalog.
enum class Outcome { erased, refused, wipedOnly, kept };

struct Erasure {
    // erased also for a trashed file and for one that is gone already (the log says which);
    // refused: the file stays, its erase or its wipe having failed; wipedOnly: overwritten,
    // and then the erase was refused.
    Outcome outcome;
    bool logged;  // false: the log could not take the file's event, and the deletion stops
    // What was done, as the log tells it (with or without a log): notErased with an erased
    // outcome is a file that was gone already.
    platform::FileEvent event = platform::FileEvent::erased;
};

// wipe is null in normal mode.
Erasure eraseCataloguedFile(std::string_view path, const WipeBuffer* wipe);

// A file that stays where it is without the host being asked (the keep-one rule, kept_copies.h):
// the kept copy of its group, or one refused for a reason of the deletion's own. Its event goes
// to the log all the same (kept, or not erased with the reason).
Erasure keptCataloguedFile(std::string_view path);
Erasure refusedCataloguedFile(std::string_view path, std::string_view reason);

// In normal mode, without the trash, the files of a list are erased in a batch (disk.h):
// several at a time, started in list order and finished in the same order, each with the
// outcome and the event eraseCataloguedFile would give it. With the log, the start gives the
// file's host path (taken before it goes), and its finish is handed it back.
bool erasesInBatch(const WipeBuffer* wipe);
void startCataloguedErase(std::string_view path, std::string& hostPath);
Erasure finishCataloguedErase(std::string_view path, const std::string& hostPath);

}  // namespace zelkor::fileops
