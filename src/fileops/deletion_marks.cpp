#include "fileops/deletion_marks.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "catalog/name_index.h"
#include "catalog/name_order.h"

namespace zelkor::fileops {

using catalog::CatalogEntry;
using catalog::DirIndex;
using catalog::FileEntry;
using catalog::kMaxLists;
using catalog::listHead;

namespace {

// The first record of the catalog's name run of name, found through the lookup tree; null when
// the catalog holds no such name.
CatalogEntry* catalogRunOf(const CatalogEntry& name) {
    if (catalog::indexRoot == nullptr || catalog::nodeEntry(catalog::indexRoot) == nullptr) return nullptr;
    catalog::IndexNode* node = catalog::indexRoot;
    catalog::findInIndex(node, name.name());
    CatalogEntry* first = catalog::nodeEntry(node);
    return first != nullptr && catalog::sameEntryName(*first, name) ? first : nullptr;
}

const CatalogEntry& nameOf(const CatalogEntry* record) { return *record; }
const CatalogEntry& nameOf(const FileEntry* record) { return *record->entry; }
DirIndex directoryOf(const CatalogEntry* record) { return record->dirIndex(); }
DirIndex directoryOf(const FileEntry* record) { return record->dirIndex(); }
CatalogEntry* after(CatalogEntry* record) { return record + 1 != catalog::catalogEnd ? record + 1 : nullptr; }
FileEntry* after(FileEntry* record) { return record->next; }

// One name run of the catalog chain or of a list, with the first record of each directory in
// it, ordered by directory, so that indexing a run costs its own length (and a sort of it)
// whatever the number of directories.
template <typename Record>
struct RunIndex {
    bool valid = false;
    const CatalogEntry* name = nullptr;  // a record bearing the run's name
    Record* end = nullptr;               // the record after the run
    std::vector<std::pair<DirIndex, Record*>> byDirectory;
};

template <typename Record>
void indexRun(RunIndex<Record>& run, Record* start) {
    run.valid = true;
    run.name = &nameOf(start);
    run.byDirectory.clear();
    Record* p = start;
    for (; p != nullptr && catalog::sameEntryName(nameOf(p), *run.name); p = after(p)) {
        run.byDirectory.emplace_back(directoryOf(p), p);
    }
    run.end = p;
    std::stable_sort(run.byDirectory.begin(), run.byDirectory.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

template <typename Record>
Record* firstInRun(const RunIndex<Record>& run, DirIndex dirIndex) {
    auto it = std::lower_bound(run.byDirectory.begin(), run.byDirectory.end(), dirIndex,
                               [](const auto& entry, DirIndex d) { return entry.first < d; });
    return it != run.byDirectory.end() && it->first == dirIndex ? it->second : nullptr;
}

template <typename Record>
bool holdsRunOf(const RunIndex<Record>& run, const CatalogEntry& name) {
    return run.valid && catalog::sameEntryName(*run.name, name);
}

struct ListCursor {
    FileEntry* next = nullptr;  // every record before it sorts before the names still to come
    RunIndex<FileEntry> run;
};

ListCursor cursors[kMaxLists + 1];
RunIndex<CatalogEntry> catalogRun;
std::int16_t consumedSlot = 0;

FileEntry* findInList(ListCursor& cursor, const FileEntry& entry) {
    const CatalogEntry& name = *entry.entry;
    if (!holdsRunOf(cursor.run, name)) {
        while (cursor.next != nullptr && catalog::compareEntryNames(*cursor.next->entry, name) < 0) {
            cursor.next = cursor.next->next;
        }
        if (cursor.next == nullptr || !catalog::sameEntryName(*cursor.next->entry, name)) {
            cursor.run.valid = false;
            return nullptr;
        }
        indexRun(cursor.run, cursor.next);
        cursor.next = cursor.run.end;
    }
    return firstInRun(cursor.run, entry.dirIndex());
}

CatalogEntry* findInCatalog(const FileEntry& entry) {
    if (!holdsRunOf(catalogRun, *entry.entry)) {
        CatalogEntry* start = catalogRunOf(*entry.entry);
        if (start == nullptr) {
            catalogRun.valid = false;
            return nullptr;
        }
        indexRun(catalogRun, start);
    }
    return firstInRun(catalogRun, entry.dirIndex());
}

}  // namespace

void beginDeletionMarks(std::int16_t slot) {
    consumedSlot = slot;
    for (int i = 1; i <= kMaxLists; ++i) {
        cursors[i].next = listHead[i];
        cursors[i].run.valid = false;
    }
    catalogRun.valid = false;  // a scan since the last deletion replaced the catalog
}

void markDeletedInCatalog(const FileEntry& entry) {
    if (CatalogEntry* counterpart = findInCatalog(entry)) counterpart->markDeleted();
}

void markDeletedInLists(FileEntry& entry) {
    for (int i = 1; i <= kMaxLists; ++i) {
        if (i == consumedSlot) continue;
        if (FileEntry* copy = findInList(cursors[i], entry)) copy->deleted = 1;
    }
    entry.deleted = 1;  // the consumed list's own first match is the record in hand
}

}  // namespace zelkor::fileops
