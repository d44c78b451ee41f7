// What the File Deletion dialog says around its question: with host names (--long-names), before
// "delete (y/n)" the list's letter, how many files it will handle, their size on the host now and
// what will become of them; after each list, and after the last, what became of them. With the
// trash in the default mode the question itself says where the files go.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "catalog/records.h"
#include "fileops/file_erasure.h"

namespace zelkor::fileops {

// Whether the dialog says the counts (the machine names files by their host names).
bool countsAtQuestion();

// What a confirmed list's files become in this run of the dialog: secure mode wipes and erases
// (never trashes), normal mode trashes with the trash on and erases without it.
enum class Fate : std::uint8_t { erased, trashed, wipedThenErased };
Fate deletionFate(bool secure);

// The question's line: "delete (y/n)", with the trash in the default mode also where the files go.
std::string_view deletionQuestion(bool secure);

// A record the count leaves out, besides those already erased; null leaves out nothing more.
using SkipRecord = bool (*)(const catalog::FileEntry&);

struct ListCounts {
    long files = 0;
    std::uint64_t bytes = 0;  // the host sizes of those still there (a stat each, now)
};

// The files of list slot that the deletion will handle: its records not yet erased and not skipped,
// the ones the listing shows.
ListCounts countToHandle(std::int16_t slot, SkipRecord skip = nullptr);

// "list A: 68 files, 1.2 MiB" and, on the next line, what will become of them.
void writeListCounts(std::int16_t slot, const ListCounts& counts, Fate fate);

// A size in powers of 2 with one decimal ("1.2 MiB", "1023.9 KiB"); below 1 KiB in bytes.
std::string binarySize(std::uint64_t bytes);

// What became of the files handled, as the log tells it; gone: already gone when their turn came;
// kept: the copies the keep-one rule keeps (--same-content, kept_copies.h).
struct DeletionTally {
    long erased = 0, trashed = 0, wiped = 0, gone = 0, notErased = 0, kept = 0;
};
void tallyFile(DeletionTally& tally, const Erasure& erasure);
void addTally(DeletionTally& total, const DeletionTally& more);

// One line: lead, the count of the fate's own kind ("68 trashed"), the other kinds that occurred
// (the copies kept among them), and the files not erased ("0 not erased"), which are always said.
void writeTally(std::string_view lead, const DeletionTally& tally, Fate fate);

}  // namespace zelkor::fileops
