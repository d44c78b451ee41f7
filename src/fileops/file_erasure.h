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

// One file at a time: with the trash on, in normal mode.
Erasure eraseCataloguedFile(std::string_view path);

// A file that stays where it is without the host being asked (the keep-one rule, kept_copies.h):
// the kept copy of its group, or one refused for a reason of the deletion's own. Its event goes
// to the log all the same (kept, or not erased with the reason), at once, after the events held.
Erasure keptCataloguedFile(std::string_view path);
Erasure refusedCataloguedFile(std::string_view path, std::string_view reason);

// Every other deletion erases the files of a list in a batch (disk.h): several at a time,
// started in list order and finished in the same order, each with its outcome and its event. In
// secure mode (wipe set; it lives while files are in flight) each file is wiped first, and a
// file whose wipe failed is not erased. With the log, the start gives the file's host path
// (taken before it goes), and its finish is handed it back. A finished file's event is held (its
// Erasure says it was logged) until writeHeldEvents writes the events held, false when any could
// not be written (event_log.h); the caller holds no more events than it has files in flight.
bool erasesInBatch(const WipeBuffer* wipe);
void startCataloguedErase(std::string_view path, std::string& hostPath, const WipeBuffer* wipe);
Erasure finishCataloguedErase(std::string_view path, const std::string& hostPath);
bool writeHeldEvents();

}  // namespace zelkor::fileops
