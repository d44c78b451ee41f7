/*
 * Counts what a deletion is about to handle and what became of it, and puts both into words on the
 * console. countToHandle walks a list into a ListCounts, which writeListCounts prints with the
 * Fate that deletionFate picks from secure mode and the trash setting. tallyFile sorts each
 * Erasure into a DeletionTally, addTally sums tallies and writeTally prints one. Nothing is kept
 * here between calls; the caller holds the counts.
 */
#include "fileops/deletion_counts.h"

#include "fileops/full_path.h"
#include "platform/disk/disk.h"
#include "platform/disk/drives.h"
#include "platform/disk/trash.h"
#include "platform/machine/console.h"

namespace zelkor::fileops {

using catalog::FileEntry;

namespace {

constexpr std::uint8_t kAnyEntry = 63;  // hidden and system files are counted like the others

void writeCount(long count, std::string_view what) {
    platform::writeNumber(count, 0);
    platform::writeText(" ");
    platform::writeText(what);
}

// These words must match the ones in writeTally's table, which finds the fate's own count by
// comparing them.
std::string_view fateWord(Fate fate) {
    switch (fate) {
    case Fate::trashed: return "trashed";
    case Fate::wipedThenErased: return "wiped";
    case Fate::erased: break;
    }
    return "erased";
}

}  // namespace

bool countsAtQuestion() { return platform::longNames(); }

// Secure mode is tested first, so it wins over the trash: with both on, files are wiped and
// erased.
Fate deletionFate(bool secure) {
    if (secure) return Fate::wipedThenErased;
    return platform::trashOn() ? Fate::trashed : Fate::erased;
}

std::string_view deletionQuestion(bool secure) {
    if (countsAtQuestion() || !platform::trashOn()) return "delete (y/n)";
    return secure ? "delete, not to the trash (y/n)" : "delete to the trash (y/n)";
}

ListCounts countToHandle(std::int16_t slot, SkipRecord skip) {
    ListCounts counts;
    for (const FileEntry* r = catalog::listHead[slot]; r != nullptr; r = r->next) {
        if (r->deleted == 1 || (skip != nullptr && skip(*r))) continue;
        ++counts.files;
        platform::SearchRecord found;
        // A file that findFirst does not find still counts in files but adds no bytes: a list of 3
        // with one gone gives 3 files and the size of 2.
        if (platform::findFirst(fullPath(*r), kAnyEntry, found) == platform::kDosOk) counts.bytes += found.hostSize();
    }
    return counts;
}

void writeListCounts(std::int16_t slot, const ListCounts& counts, Fate fate) {
    platform::writeText("list ");
    platform::writeChar(static_cast<std::uint8_t>('A' + slot - 1));
    platform::writeText(": ");
    writeCount(counts.files, counts.files == 1 ? "file, " : "files, ");
    platform::writeText(binarySize(counts.bytes));
    platform::writeLineEnd();
    switch (fate) {
    case Fate::trashed: platform::writeText("to the trash"); break;
    case Fate::erased: platform::writeText("erased"); break;
    case Fate::wipedThenErased:
        platform::writeText(platform::trashOn() ? "wiped, then erased (the trash is not used)" : "wiped, then erased");
        break;
    }
    platform::writeLineEnd();
}

std::string binarySize(std::uint64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    static constexpr std::string_view kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    // Tenths of the unit, rounded half up (whole units and the rest apart, so nothing overflows);
    // a figure that would read 1024.0 goes to the next unit.
    auto tenthsOf = [bytes](std::uint64_t divisor) {
        // For 1536 bytes in KiB this is 1 * 10 + (512 * 10 + 512) / 1024 = 15 tenths, shown as
        // 1.5.
        return bytes / divisor * 10 + (bytes % divisor * 10 + divisor / 2) / divisor;
    };
    std::size_t unit = 0;
    std::uint64_t divisor = 1024;
    std::uint64_t tenths = tenthsOf(divisor);
    // 1048575 bytes round to 10240 tenths of a KiB, so the loop moves on to MiB and gets 10
    // tenths, shown as 1.0 MiB.
    while (tenths >= 10240 && unit + 1 < std::size(kUnits)) {
        divisor *= 1024;
        ++unit;
        tenths = tenthsOf(divisor);
    }
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + std::string(kUnits[unit]);
}

// The outcome decides first, and the event is read only when the outcome is erased; an event of
// notErased or wipedNotErased then counts as gone, not as a failure.
void tallyFile(DeletionTally& tally, const Erasure& erasure) {
    using platform::FileEvent;
    if (erasure.outcome == Outcome::kept) {
        ++tally.kept;
        return;
    }
    if (erasure.outcome != Outcome::erased) {
        ++tally.notErased;
        return;
    }
    switch (erasure.event) {
    case FileEvent::trashed: ++tally.trashed; break;
    case FileEvent::wiped: ++tally.wiped; break;
    case FileEvent::erased: ++tally.erased; break;
    case FileEvent::kept: ++tally.kept; break;
    case FileEvent::notErased:
    case FileEvent::wipedNotErased: ++tally.gone; break;
    }
}

void addTally(DeletionTally& total, const DeletionTally& more) {
    // Every counter of DeletionTally needs its line here; one left out would be missing from the
    // total without any error.
    total.erased += more.erased;
    total.trashed += more.trashed;
    total.wiped += more.wiped;
    total.gone += more.gone;
    total.notErased += more.notErased;
    total.kept += more.kept;
}

void writeTally(std::string_view lead, const DeletionTally& tally, Fate fate) {
    struct Kind {
        long count;
        std::string_view word;
    };
    const Kind kinds[] = {{tally.trashed, "trashed"}, {tally.wiped, "wiped"}, {tally.erased, "erased"},
                          {tally.gone, "gone"}, {tally.kept, "kept"}};
    const std::string_view own = fateWord(fate);
    platform::writeText(lead);
    // The fate's own count comes first and is written even at 0, so each later part can start with
    // a comma: 68 trashed, 2 kept, 0 not erased.
    for (const Kind& kind : kinds) {
        if (kind.word == own) writeCount(kind.count, kind.word);
    }
    for (const Kind& kind : kinds) {
        if (kind.word == own || kind.count == 0) continue;
        platform::writeText(", ");
        writeCount(kind.count, kind.word);
    }
    platform::writeText(", ");
    writeCount(tally.notErased, "not erased");
    platform::writeLineEnd();
}

}  // namespace zelkor::fileops
