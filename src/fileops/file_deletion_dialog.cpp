// The File Deletion dialog: every tagged list, from the highest slot down, is shown and, once the
// user confirms it, its files are erased (overwritten first in secure mode; with the trash on
// and not in secure mode, moved into the trash), marked deleted in the catalog and in every
// list, and the list is released.
//
// A file the file system refuses to erase while it is still there (its directory not writable,
// a read-only file system) is reported on a line of its own and keeps its marks, so that the
// searches still find it; its list record is released with the list all the same; in secure mode
// the line tells whether its data was overwritten all the same. A file that is already gone
// counts as erased.
//
// With --same-content one copy of each group of copies is always kept (kept_copies.h).
//
// With the event log, a file whose event cannot be written stops the deletion after that file
// and those already started with it (files are erased several at a time; only those moved into
// the trash go one by one): "log not written" stands on its own line, and the rest of the list
// and the lists not reached yet stay as they were.
//
// With host names the question comes with the list's counts, each confirmed list ends with what
// became of its files (seen before the next list clears the window), and the last list with the
// whole deletion's (deletion_counts.h).
#include <algorithm>
#include <deque>
#include <string>

#include "catalog/records.h"
#include "fileops/deletion_counts.h"
#include "fileops/deletion_listing.h"
#include "fileops/deletion_marks.h"
#include "fileops/file_erasure.h"
#include "fileops/file_operations.h"
#include "fileops/full_path.h"
#include "fileops/kept_copies.h"
#include "fileops/secure_wipe.h"
#include "input/prompts.h"
#include "platform/disk/disk.h"
#include "platform/disk/event_log.h"
#include "platform/machine/break_request.h"
#include "platform/machine/console.h"
#include "screen/window_stack.h"
#include "search/list_store.h"

namespace zelkor::fileops {

using catalog::FileEntry;
using catalog::listHead;
using catalog::listTagged;

namespace {

constexpr int kRed = 4;

struct ListErasure {
    long refused = 0;        // files the file system refused to erase
    bool logFailed = false;  // the log could not take an event: the deletion stops
    DeletionTally tally;     // the files handled, not those erased through a list before
};

// The record in hand is done with: marked deleted once erased, or said on a line of its own;
// then it leaves the list, whose head is always the record in hand.
void finishRecord(std::int16_t slot, std::string_view path, const Erasure& erasure, ListErasure& result) {
    FileEntry* r = listHead[slot];
    if (erasure.outcome == Outcome::erased) {
        markDeletedInCatalog(*r);
        markDeletedInLists(*r);
    } else if (erasure.outcome != Outcome::kept) {
        writeOutcomeLine(*r, erasure.outcome == Outcome::wipedOnly ? "wiped, not erased: " : "not erased: ", path);
        ++result.refused;
    }
    listHead[slot] = r->next;
    delete r;
    if (!erasure.logged) result.logFailed = true;
}

// A record the keep-one rule settles stays where it is, its event in the log all the same.
Erasure settledByKeepRule(const KeepVerdict& keep, std::string_view path) {
    return keep.rule == KeepVerdict::Rule::keep ? keptCataloguedFile(path) : refusedCataloguedFile(path, keep.reason);
}

// The record in hand's file, unless the keep-one rule keeps it.
Erasure eraseUnlessKept(const FileEntry& r, std::string_view path) {
    KeepVerdict keep = keepVerdictFor(r);
    return keep.rule != KeepVerdict::Rule::none ? settledByKeepRule(keep, path) : eraseCataloguedFile(path);
}

// One file at a time (the trash): each file is finished before the next is begun.
void eraseOneByOne(std::int16_t slot, ListErasure& result) {
    while (FileEntry* r = listHead[slot]) {
        platform::atFileBoundary();  // a break ends the run here, with no file half done
        PathText path = fullPath(*r);
        const bool handled = r->deleted == 0;
        Erasure erasure = handled ? eraseUnlessKept(*r, path) : Erasure{Outcome::erased, true};
        if (handled) tallyFile(result.tally, erasure);
        finishRecord(slot, path, erasure, result);
        if (result.logFailed) return;
    }
}

// In a batch: files are started ahead of the record in hand, up to the batch's bound, and
// finished in list order (in secure mode each is wiped whole first, by the batch's workers). A
// break starts no more: the files started are finished first, then it ends the run. With the log a file's host path is taken when it is started, and a log that
// fails starts no more either: the files started are finished and logged (as far as the log
// takes them), and the rest of the list stays.
//
// With the log a finished file's event is held, and the events held are written together once
// they are half the bound, or when no file is left in flight. A file stays in flight until its
// event is written, so that the events held never outnumber the files in flight. The log also
// bounds how far the batch runs ahead: no more files in flight than events it has taken so far
// (at least one), so that a log that takes nothing stops the deletion after its first file.
void eraseInBatch(std::int16_t slot, const WipeBuffer* wipe, ListErasure& result) {
    struct Started {
        std::string path;      // the record's full path, spelt once
        std::string hostPath;  // for the log, taken before the file goes
        bool erasedBefore;     // through a list before, and so not started again
        KeepVerdict keep;      // a copy kept, or refused, is not started either
    };
    std::deque<Started> started;
    const bool logging = platform::eventLogOn();
    std::size_t eventsTaken = 0;
    std::size_t eventsHeld = 0;
    const FileEntry* ahead = listHead[slot];
    bool breakKept = false;
    auto writeEvents = [&] {
        if (writeHeldEvents()) {
            eventsTaken += eventsHeld;
        } else {
            result.logFailed = true;
        }
        eventsHeld = 0;
    };
    while (true) {
        const std::size_t bound = logging ? std::clamp<std::size_t>(eventsTaken, 1, platform::kMostErasesInFlight)
                                          : platform::kMostErasesInFlight;
        while (ahead != nullptr && !breakKept && !result.logFailed && started.size() + eventsHeld < bound) {
            if (!platform::nextFileInHand()) {
                breakKept = true;
                break;
            }
            Started next{fullPath(*ahead).str(), std::string{}, ahead->deleted == 1, {}};
            if (!next.erasedBefore) next.keep = keepVerdictFor(*ahead);  // asked before anything is wiped
            if (!next.erasedBefore && next.keep.rule == KeepVerdict::Rule::none) {
                startCataloguedErase(next.path, next.hostPath, wipe);
            }
            started.push_back(std::move(next));
            ahead = ahead->next;
        }
        if (started.empty()) break;
        const Started& oldest = started.front();
        const std::string& path = oldest.path;  // of listHead[slot], the record in hand
        const bool settled = !oldest.erasedBefore && oldest.keep.rule != KeepVerdict::Rule::none;
        Erasure erasure = oldest.erasedBefore ? Erasure{Outcome::erased, true}
                        : settled             ? settledByKeepRule(oldest.keep, path)
                                              : finishCataloguedErase(path, oldest.hostPath);
        if (logging && settled) {
            // Its event went out at once, after every event held.
            if (erasure.logged) eventsTaken += eventsHeld + 1;
            eventsHeld = 0;
        } else if (logging && !oldest.erasedBefore) {
            ++eventsHeld;
        }
        if (!oldest.erasedBefore) tallyFile(result.tally, erasure);
        finishRecord(slot, path, erasure, result);
        started.pop_front();
        if (eventsHeld > 0 && (2 * eventsHeld >= bound || started.empty())) writeEvents();
    }
    if (breakKept) platform::atFileBoundary();  // ends the run
}

// Consumes the list from its head and frees the slot once the list is used up. When the log
// fails the list stops after the files in hand and keeps the rest, tagged; otherwise the log is
// synced at the list's end.
ListErasure eraseList(std::int16_t slot, const WipeBuffer* wipe) {
    ListErasure result;
    beginDeletionMarks(slot);
    if (erasesInBatch(wipe)) {
        eraseInBatch(slot, wipe, result);
    } else {
        eraseOneByOne(slot, result);
    }
    if (listHead[slot] == nullptr) {
        listTagged[slot] = 0;
        search::compactLists();
    }
    if (!result.logFailed) result.logFailed = !platform::syncEventLog();
    return result;
}

// What a list's erasure said (its refusals, its total) stays on screen until the user has seen
// it; the key that does it answers nothing.
void acknowledgeListEnd() {
    input::pressAnyKey(1);
    platform::writeLineEnd();
    input::drainKeyboard();
}

}  // namespace

void fileDeletionDialog() {
    std::int16_t slot = static_cast<std::int16_t>(search::nextFreeList() - 1);
    if (slot <= 0 || catalog::catalogLoaded == 0) return;
    screen::openWindow(21, 6, 66, 24, kRed, 7, 1, 2);
    screen::writeWindowTitle("File Deletion", 0, screen::colorAttr(7, kRed));
    const bool secure = catalog::secureMode == 1;
    if (secure) screen::writeWindowTitle("WARNING-Secure Mode is set", 3, screen::colorAttr(7, kRed));
    platform::setTextColor(kRed);
    WipeBuffer wipe;
    if (secure) fillWipeBuffer(wipe);
    fixKeptCopies();  // once, before the first question, as if every tagged list were confirmed
    const bool counting = countsAtQuestion();
    const Fate fate = deletionFate(secure);
    bool anyTagged = false;
    bool anyConfirmed = false;
    DeletionTally total;
    for (; slot > 0; --slot) {
        platform::clearConsoleWindow();
        if (listTagged[slot] != 1) continue;
        anyTagged = true;
        // The question's rows: the counts' two, then its own. Kept copies are not handled.
        listForDeletion(slot, counting ? 3 : 1, &isKeptCopy);
        if (counting) writeListCounts(slot, countToHandle(slot, &isKeptCopy), fate);
        platform::writeText(deletionQuestion(secure));
        std::uint8_t key = input::readUpperKey();
        platform::writeLineEnd();
        if (key != 'Y') continue;
        ListErasure erased = eraseList(slot, secure ? &wipe : nullptr);
        anyConfirmed = true;
        if (counting) {
            writeTally("", erased.tally, fate);
            addTally(total, erased.tally);
        }
        if (erased.logFailed) {
            platform::writeText("log not written");  // lists not reached yet stay as they are
            platform::writeLineEnd();
            break;
        }
        // The next list's clearing would hide the refusals and the list's total.
        if ((erased.refused > 0 || counting) && slot > 1) acknowledgeListEnd();
    }
    if (!anyTagged) {
        platform::writeText("no tagged lists");
        platform::writeLineEnd();
    }
    if (counting && anyConfirmed) writeTally("in all: ", total, fate);
    input::pressAnyKey(1);
    screen::closeWindow();
}

}  // namespace zelkor::fileops
