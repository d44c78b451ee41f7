#include "fileops/deletion_marks.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "catalog/name_index.h"

namespace zelkor::fileops {

using catalog::FileEntry;
using catalog::kMaxLists;
using catalog::listHead;

namespace {

// The first record of the catalog's name run of name, found through the lookup tree; null when
// the catalog holds no such name.
FileEntry* catalogRunOf(std::string_view name) {
    if (catalog::indexRoot == nullptr || catalog::indexRoot->entry == nullptr) return nullptr;
    catalog::IndexNode* node = catalog::indexRoot;
    catalog::findInIndex(node, name);
    FileEntry* first = node->entry;
    return first != nullptr && sameText(first->name, name) ? first : nullptr;
}

// One name run with the first record of each directory in it, ordered by directory, so that
// indexing a run costs its own length (and a sort of it) whatever the number of directories.
struct RunIndex {
    bool valid = false;
    catalog::NameString name;
    FileEntry* start = nullptr;
    FileEntry* end = nullptr;  // the record after the run
    std::vector<std::pair<catalog::DirIndex, FileEntry*>> byDirectory;
};

void indexRun(RunIndex& run, FileEntry* start) {
    run.valid = true;
    run.name = start->name;
    run.start = start;
    run.byDirectory.clear();
    FileEntry* p = start;
    for (; p != nullptr && sameText(p->name, run.name); p = p->next) run.byDirectory.emplace_back(p->dirIndex, p);
    run.end = p;
    std::stable_sort(run.byDirectory.begin(), run.byDirectory.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

FileEntry* firstInRun(const RunIndex& run, catalog::DirIndex dirIndex) {
    auto it = std::lower_bound(run.byDirectory.begin(), run.byDirectory.end(), dirIndex,
                               [](const auto& entry, catalog::DirIndex d) { return entry.first < d; });
    return it != run.byDirectory.end() && it->first == dirIndex ? it->second : nullptr;
}

bool holdsRunOf(const RunIndex& run, std::string_view name) { return run.valid && sameText(run.name, name); }

struct ListCursor {
    FileEntry* next = nullptr;  // every record before it sorts before the names still to come
    RunIndex run;
};

ListCursor cursors[kMaxLists + 1];
RunIndex catalogRun;
std::int16_t consumedSlot = 0;

FileEntry* findInList(ListCursor& cursor, const FileEntry& entry) {
    if (!holdsRunOf(cursor.run, entry.name)) {
        while (cursor.next != nullptr && compareText(cursor.next->name, entry.name) < 0) {
            cursor.next = cursor.next->next;
        }
        if (cursor.next == nullptr || !sameText(cursor.next->name, entry.name)) {
            cursor.run.valid = false;
            return nullptr;
        }
        indexRun(cursor.run, cursor.next);
        cursor.next = cursor.run.end;
    }
    return firstInRun(cursor.run, entry.dirIndex);
}

FileEntry* findInCatalog(const FileEntry& entry) {
    if (!holdsRunOf(catalogRun, entry.name)) {
        FileEntry* start = catalogRunOf(entry.name);
        if (start == nullptr) {
            catalogRun.valid = false;
            return nullptr;
        }
        indexRun(catalogRun, start);
    }
    return firstInRun(catalogRun, entry.dirIndex);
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
    if (FileEntry* counterpart = findInCatalog(entry)) counterpart->deleted = 1;
}

void markDeletedInLists(FileEntry& entry) {
    for (int i = 1; i <= kMaxLists; ++i) {
        if (i == consumedSlot) continue;
        if (FileEntry* copy = findInList(cursors[i], entry)) copy->deleted = 1;
    }
    entry.deleted = 1;  // the consumed list's own first match is the record in hand
}

}  // namespace zelkor::fileops
