#include "fileops/deletion_marks.h"

#include <algorithm>

#include "catalog/name_index.h"

namespace zelkor::fileops {

using catalog::FileEntry;
using catalog::kMaxDirIndex;
using catalog::kMaxLists;
using catalog::listHead;

namespace {

bool isDirIndex(std::int16_t dirIndex) { return dirIndex >= 0 && dirIndex <= kMaxDirIndex; }

// The first record of the catalog's name run of name, found through the lookup tree; null when
// the catalog holds no such name.
FileEntry* catalogRunOf(std::string_view name) {
    if (catalog::indexRoot == nullptr || catalog::indexRoot->entry == nullptr) return nullptr;
    catalog::IndexNode* node = catalog::indexRoot;
    catalog::findInIndex(node, name);
    FileEntry* first = node->entry;
    return first != nullptr && sameText(first->name, name) ? first : nullptr;
}

// One name run with the first record of each directory in it. A directory's slot is current
// when its stamp equals the run's, so indexing a new run costs the run's length only.
struct RunIndex {
    bool valid = false;
    catalog::NameString name;
    FileEntry* start = nullptr;
    FileEntry* end = nullptr;  // the record after the run
    std::uint32_t stamp = 0;
    std::uint32_t seen[kMaxDirIndex + 1] = {};
    FileEntry* first[kMaxDirIndex + 1] = {};
};

void indexRun(RunIndex& run, FileEntry* start) {
    if (++run.stamp == 0) {
        std::fill(std::begin(run.seen), std::end(run.seen), 0u);
        run.stamp = 1;
    }
    run.valid = true;
    run.name = start->name;
    run.start = start;
    FileEntry* p = start;
    for (; p != nullptr && sameText(p->name, run.name); p = p->next) {
        if (isDirIndex(p->dirIndex) && run.seen[p->dirIndex] != run.stamp) {
            run.seen[p->dirIndex] = run.stamp;
            run.first[p->dirIndex] = p;
        }
    }
    run.end = p;
}

FileEntry* firstInRun(const RunIndex& run, std::int16_t dirIndex) {
    if (isDirIndex(dirIndex)) return run.seen[dirIndex] == run.stamp ? run.first[dirIndex] : nullptr;
    for (FileEntry* p = run.start; p != run.end; p = p->next) {
        if (p->dirIndex == dirIndex) return p;
    }
    return nullptr;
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
