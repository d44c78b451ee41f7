#include "search/list_store.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "catalog/name_index.h"

namespace zelkor::search {

using catalog::FileEntry;
using catalog::kMaxLists;
using catalog::listHead;
using catalog::listTagged;

namespace {

bool isListSlot(std::int16_t slot) { return slot >= 1 && slot <= kMaxLists; }

bool isDirIndex(std::int16_t dirIndex) { return dirIndex >= 0 && dirIndex <= catalog::kMaxDirIndex; }

// The byte-wise order of compareText, taken a word at a time: a search adds up to a million
// entries with a comparison or two each, and adjacent names share long prefixes. The twelve
// name bytes are read as a big-endian word of eight and one of four, with the bytes past the
// name's length zeroed; zero being the smallest byte, the words order the names as far as they
// go, and where they tie the shorter name is a prefix of the other and comes first.
static_assert(catalog::kMaxNameLength == 12, "the name is read as words of 8 and 4 bytes");

// The bytes from..from+width-1 of the name (width 8 or 4) as the high bytes of a big-endian
// word, those past the name's length zeroed.
template <std::size_t width>
std::uint64_t nameWord(const catalog::NameString& name, std::size_t from) {
    std::uint64_t word;
    if constexpr (width == 8) {
        std::memcpy(&word, name.bytes + from, 8);
        word = __builtin_bswap64(word);
    } else {
        std::uint32_t half;
        std::memcpy(&half, name.bytes + from, 4);
        word = static_cast<std::uint64_t>(__builtin_bswap32(half)) << 32;
    }
    std::size_t kept = name.length > from ? name.length - from : 0;
    return kept >= 8 ? word : word & ~(~std::uint64_t{0} >> (8 * kept));
}

[[gnu::always_inline]] inline int nameOrder(const catalog::NameString& a, const catalog::NameString& b) {
    std::uint64_t wa = nameWord<8>(a, 0), wb = nameWord<8>(b, 0);
    if (wa == wb) {
        wa = nameWord<4>(a, 8);
        wb = nameWord<4>(b, 8);
    }
    if (wa != wb) return wa < wb ? -1 : 1;
    return a.length < b.length ? -1 : (a.length > b.length ? 1 : 0);
}

bool sameName(const catalog::NameString& a, const catalog::NameString& b) {
    return a.length == b.length && nameWord<8>(a, 0) == nameWord<8>(b, 0) && nameWord<4>(a, 8) == nameWord<4>(b, 8);
}

// Gives the point a new stamp for the run of the name that starts at run (null: no entry bears
// the name yet) and stamps the directories of that run. Indices the stamps cannot hold are left
// out: they are looked up by walking the run.
void learnRun(InsertionPoint& point, const FileEntry* run, const catalog::NameString& name) {
    if (++point.runStamp == 0) {  // the stamps wrapped: old ones could match again
        std::fill(std::begin(point.dirStamp), std::end(point.dirStamp), 0u);
        point.runStamp = 1;
    }
    for (; run != nullptr && sameName(run->name, name); run = run->next) {
        if (isDirIndex(run->dirIndex)) point.dirStamp[run->dirIndex] = point.runStamp;
    }
}

bool runHolds(const FileEntry* run, const catalog::NameString& name, std::int16_t dirIndex) {
    for (; run != nullptr && sameName(run->name, name); run = run->next) {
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
    const catalog::NameString& name = entry.name;

    // behind: the entry the newcomer is linked after (null: in front of the list);
    // first: the first entry of the list bearing the name (null: none yet).
    FileEntry* behind = nullptr;
    FileEntry* first = nullptr;
    int sinceLast = point.run != nullptr ? nameOrder(name, point.run->name) : -1;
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
        } else if (point.beforeRun != nullptr && nameOrder(point.beforeRun->name, name) < 0) {
            behind = point.beforeRun;
        } else if (head != nullptr) {
            int order = nameOrder(head->name, name);
            if (order == 0) {
                // An equal first entry keeps its place; the newcomer goes directly behind it.
                behind = head;
                first = head;
            } else if (order < 0) {
                behind = head;
            }
        }
        if (behind != nullptr && first == nullptr) {
            while (behind->next != nullptr && nameOrder(behind->next->name, name) < 0) behind = behind->next;
            if (behind->next != nullptr && sameName(behind->next->name, name)) first = behind->next;
        }
        learnRun(point, first, name);  // costs nothing when no entry bears the name yet
    }

    bool present = isDirIndex(entry.dirIndex) ? point.dirStamp[entry.dirIndex] == point.runStamp
                                              : runHolds(first, name, entry.dirIndex);
    if (!present) {
        auto* added = new FileEntry{entry.name, entry.dirIndex, entry.deleted, nullptr};
        if (behind == nullptr) {
            added->next = head;
            head = added;
        } else {
            added->next = behind->next;
            behind->next = added;
        }
        if (first == nullptr || behind != first) first = added;  // unless it went behind an equal first entry
        if (isDirIndex(entry.dirIndex)) point.dirStamp[entry.dirIndex] = point.runStamp;
    }
    point.head = head;
    point.run = first;
    point.beforeRun = first == head ? nullptr : behind;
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
