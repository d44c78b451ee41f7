#include "search/list_store.h"

#include <algorithm>
#include <iterator>

#include "catalog/name_index.h"
#include "catalog/name_order.h"

namespace zelkor::search {

using catalog::CatalogEntry;
using catalog::DirIndex;
using catalog::FileEntry;
using catalog::kMaxLists;
using catalog::listHead;
using catalog::listTagged;

namespace {

bool isListSlot(std::int16_t slot) { return slot >= 1 && slot <= kMaxLists; }

// Whether the point stamps this directory: any directory of the catalog.
bool stamped(const InsertionPoint& point, catalog::DirIndex dirIndex) {
    return dirIndex >= 0 && static_cast<std::size_t>(dirIndex) < point.dirStamp.size();
}


// Gives the point a new stamp for the run of the name that starts at run (null: no entry bears
// the name yet) and stamps the directories of that run. Indices the stamps cannot hold are left
// out: they are looked up by walking the run.
void learnRun(InsertionPoint& point, const FileEntry* run, const CatalogEntry& name) {
    if (++point.runStamp == 0) {  // the stamps wrapped: old ones could match again
        std::fill(point.dirStamp.begin(), point.dirStamp.end(), 0u);
        point.runStamp = 1;
    }
    for (; run != nullptr && catalog::sameEntryName(*run->entry, name); run = run->next) {
        if (stamped(point, run->dirIndex())) point.dirStamp[static_cast<std::size_t>(run->dirIndex())] = point.runStamp;
    }
}

// Whether the run holds a copy of that catalog record: the same name and directory.
bool runHolds(const FileEntry* run, const CatalogEntry& entry) {
    for (; run != nullptr && catalog::sameEntryName(*run->entry, entry); run = run->next) {
        if (run->dirIndex() == entry.dirIndex()) return true;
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

void addToList(const CatalogEntry& entry, std::int16_t slot) {
    InsertionPoint fresh;
    fresh.stampsWanted = false;  // one addition: the run is walked, no stamps are made
    addToList(entry, slot, fresh);
}

void addToList(const CatalogEntry& entry, std::int16_t slot, InsertionPoint& point) {
    if (!isListSlot(slot)) return;
    FileEntry*& head = listHead[slot];
    if (point.slot != slot || point.head != head) {
        std::vector<std::uint32_t> stamps = std::move(point.dirStamp);
        bool wanted = point.stampsWanted;
        point = InsertionPoint{};
        point.slot = slot;
        point.head = head;
        point.stampsWanted = wanted;
        if (wanted) stamps.assign(static_cast<std::size_t>(catalog::dirCount) + 1, 0u);
        point.dirStamp = std::move(stamps);
    }
    auto order = [&entry](const FileEntry* listed) { return catalog::compareEntryNames(*listed->entry, entry); };

    // behind: the entry the newcomer is linked after (null: in front of the list);
    // first: the first entry of the list bearing the name (null: none yet).
    FileEntry* behind = nullptr;
    FileEntry* first = nullptr;
    int sinceLast = point.run != nullptr ? -order(point.run) : -1;
    if (sinceLast == 0) {
        // The run is known. When it starts the list the newcomer goes directly behind the first
        // entry, otherwise in front of the whole run.
        first = point.run;
        behind = point.beforeRun != nullptr ? point.beforeRun : head;
    } else {
        // A remembered entry that sorts before the name may start the walk; it also tells that
        // the first entry sorts before the name, so the tie rule cannot apply.
        if (sinceLast > 0) {
            behind = point.run;
        } else if (point.beforeRun != nullptr && order(point.beforeRun) < 0) {
            behind = point.beforeRun;
        } else if (head != nullptr) {
            int atHead = order(head);
            if (atHead == 0) {
                // An equal first entry keeps its place; the newcomer goes directly behind it.
                behind = head;
                first = head;
            } else if (atHead < 0) {
                behind = head;
            }
        }
        if (behind != nullptr && first == nullptr) {
            while (behind->next != nullptr && order(behind->next) < 0) behind = behind->next;
            if (behind->next != nullptr && catalog::sameEntryName(*behind->next->entry, entry)) first = behind->next;
        }
        learnRun(point, first, entry);  // costs nothing when no entry bears the name yet
    }

    DirIndex dirIndex = entry.dirIndex();
    bool present = stamped(point, dirIndex) ? point.dirStamp[static_cast<std::size_t>(dirIndex)] == point.runStamp
                                             : runHolds(first, entry);
    if (!present) {
        auto* added = new FileEntry{&entry, nullptr, entry.deleted(), 0};
        if (behind == nullptr) {
            added->next = head;
            head = added;
        } else {
            added->next = behind->next;
            behind->next = added;
        }
        if (first == nullptr || behind != first) first = added;  // unless it went behind an equal first entry
        if (stamped(point, dirIndex)) point.dirStamp[static_cast<std::size_t>(dirIndex)] = point.runStamp;
    }
    point.head = head;
    point.run = first;
    point.beforeRun = first == head ? nullptr : behind;
}

void addGroupToList(std::span<const CatalogEntry* const> group, std::int16_t slot, InsertionPoint& point) {
    if (!isListSlot(slot) || group.empty()) return;
    FileEntry*& head = listHead[slot];
    const bool known = point.slot == slot && point.head == head && point.run != nullptr;
    // The run at the list's end of the names a search takes as the group's (where the catalog
    // folds, names that differ in case only), and the entry in front of it.
    FileEntry* run = known && catalog::matchingEntryNames(*point.run->entry, *group[0]) ? point.run : nullptr;
    FileEntry* beforeRun = run != nullptr ? point.beforeRun : (known ? point.run : head);
    if (run == nullptr) {
        while (beforeRun != nullptr && beforeRun->next != nullptr) beforeRun = beforeRun->next;
    }

    auto holds = [&run](const CatalogEntry& entry) {
        for (const FileEntry* p = run; p != nullptr && catalog::matchingEntryNames(*p->entry, entry); p = p->next) {
            if (catalog::sameEntryName(*p->entry, entry) && p->dirIndex() == entry.dirIndex()) return true;
        }
        return false;
    };
    // Behind the last entry of the run whose name sorts with it or before it: the list stays in
    // name order, and a name's entries keep the order they came in.
    auto add = [&](const CatalogEntry& entry) {
        if (holds(entry)) return;
        auto* added = new FileEntry{&entry, nullptr, entry.deleted(), 0};
        FileEntry* behind = nullptr;
        for (FileEntry* p = run; p != nullptr && catalog::matchingEntryNames(*p->entry, entry); p = p->next) {
            if (catalog::compareEntryNames(*p->entry, entry) <= 0) behind = p;
        }
        if (behind == nullptr) {
            FileEntry*& link = beforeRun == nullptr ? head : beforeRun->next;
            added->next = link;
            link = added;
            run = added;
        } else {
            added->next = behind->next;
            behind->next = added;
        }
    };
    const bool intoEmpty = head == nullptr;
    if (intoEmpty) add(*group[0]);
    for (std::size_t i = group.size(); i-- > (intoEmpty ? 1u : 0u);) add(*group[i]);

    point = InsertionPoint{};  // no stamps: an addition after this walks the run
    point.slot = slot;
    point.head = head;
    point.run = run;
    point.beforeRun = beforeRun;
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
        if (p->dropped == 1) continue;
        *tail = new FileEntry{p->entry, nullptr, p->deleted, 0};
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
