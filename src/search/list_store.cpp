#include "search/list_store.h"

#include "catalog/name_index.h"

namespace zelkor::search {

using catalog::FileEntry;
using catalog::kMaxLists;
using catalog::listHead;
using catalog::listTagged;

namespace {

bool isListSlot(std::int16_t slot) { return slot >= 1 && slot <= kMaxLists; }

bool isDirIndex(std::int16_t dirIndex) { return dirIndex >= 0 && dirIndex <= catalog::kMaxDirIndex; }

// The furthest entry the point remembers whose name sorts before name: the walk to the
// insertion place may start there, as every entry in front of it sorts before name as well.
FileEntry* rememberedStart(const InsertionPoint& point, std::string_view name) {
    if (point.added != nullptr && compareText(point.added->name, name) < 0) return point.added;
    if (point.before != nullptr && compareText(point.before->name, name) < 0) return point.before;
    return nullptr;
}

// Takes the directories of the name run that starts at run (null: no run) into the point.
// Indices the bit set cannot hold are left out: they are looked up by walking the run.
void learnRun(InsertionPoint& point, const FileEntry* run, std::string_view name) {
    point.runName = name;
    point.runDirs.reset();
    point.runKnown = true;
    for (; run != nullptr && sameText(run->name, name); run = run->next) {
        if (isDirIndex(run->dirIndex)) point.runDirs.set(static_cast<std::size_t>(run->dirIndex));
    }
}

bool runHolds(const FileEntry* run, std::string_view name, std::int16_t dirIndex) {
    for (; run != nullptr && sameText(run->name, name); run = run->next) {
        if (run->dirIndex == dirIndex) return true;
    }
    return false;
}

}  // namespace

std::int16_t nextFreeList() {
    for (std::int16_t i = 1; i <= kMaxLists; ++i) {
        if (listHead[i] == nullptr) return i;
    }
    return kMaxLists + 1;
}

void addToList(const FileEntry& entry, std::int16_t slot) {
    InsertionPoint fresh;
    addToList(entry, slot, fresh);
}

void addToList(const FileEntry& entry, std::int16_t slot, InsertionPoint& point) {
    if (!isListSlot(slot)) return;
    FileEntry*& head = listHead[slot];
    if (point.slot != slot || point.head != head) {
        point = InsertionPoint{};
        point.slot = slot;
        point.head = head;
    }
    std::string_view name = entry.name;

    // behind: the entry to link the new one after (null: in front of the list);
    // run: the first entry of the list bearing the new name, if any.
    FileEntry* behind = nullptr;
    FileEntry* run = nullptr;
    if (head != nullptr) {
        int order = compareText(head->name, name);
        if (order == 0) {
            // An equal first entry keeps its place; the newcomer goes directly behind it.
            behind = head;
            run = head;
        } else if (order < 0) {
            behind = rememberedStart(point, name);
            if (behind == nullptr) behind = head;
            while (behind->next != nullptr && compareText(behind->next->name, name) < 0) {
                behind = behind->next;
            }
            if (behind->next != nullptr && sameText(behind->next->name, name)) run = behind->next;
        }
    }

    if (!point.runKnown || !sameText(point.runName, name)) learnRun(point, run, name);
    bool present = isDirIndex(entry.dirIndex)
                       ? point.runDirs.test(static_cast<std::size_t>(entry.dirIndex))
                       : runHolds(run, name, entry.dirIndex);
    if (present) return;

    auto* added = new FileEntry{entry.name, entry.dirIndex, entry.deleted, nullptr};
    if (behind == nullptr) {
        added->next = head;
        head = added;
    } else {
        added->next = behind->next;
        behind->next = added;
    }
    point.head = head;
    point.before = behind;
    point.added = added;
    if (isDirIndex(entry.dirIndex)) point.runDirs.set(static_cast<std::size_t>(entry.dirIndex));
}

void compactLists() {
    while (true) {
        std::int16_t highest = kMaxLists;
        while (highest > 0 && listHead[highest] == nullptr) --highest;
        std::int16_t gap = nextFreeList();
        if (gap >= highest) return;
        listHead[gap] = listHead[highest];
        listTagged[gap] = listTagged[highest];
        listHead[highest] = nullptr;
        listTagged[highest] = 0;
    }
}

void purgeDroppedEntries(std::int16_t slot) {
    if (!isListSlot(slot)) return;
    FileEntry* kept = nullptr;
    FileEntry** tail = &kept;
    for (const FileEntry* p = listHead[slot]; p != nullptr; p = p->next) {
        if (sameText(p->name, kDroppedMarker)) continue;
        *tail = new FileEntry{p->name, p->dirIndex, p->deleted, nullptr};
        tail = &(*tail)->next;
    }
    catalog::releaseChain(listHead[slot]);
    listHead[slot] = kept;
    listTagged[slot] = 0;
    compactLists();
}

void dropList(std::int16_t slot) {
    if (!isListSlot(slot) || listHead[slot] == nullptr) return;
    catalog::releaseChain(listHead[slot]);
    listTagged[slot] = 0;
}

}  // namespace zelkor::search
