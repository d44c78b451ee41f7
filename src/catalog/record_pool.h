// The allocator behind the catalog's and the lists' records.
//
// A scan makes a record per file and a search one per match, a million of either on a big
// drive; the general heap spends more time on them than the scan's and the searches' own work.
// Each record type takes its records singly from a pool of its own: fixed-size slots carved from
// large slabs, and a released slot kept for the next record of that type, as the general heap
// keeps released memory for the next request. The name tree's pool gives its slabs back once the
// tree is gone, so that its memory serves the lookup tree built right after it. Records are still
// made with new and released with delete, one at a time.
//
// Under AddressSanitizer the pool steps aside and every record comes from the general heap, so
// that a use of a released record is caught.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ZELKOR_PLAIN_RECORD_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELKOR_PLAIN_RECORD_HEAP 1
#endif
#endif

namespace zelkor::catalog {

template <typename Record, bool kGiveBackWhenEmpty>
class RecordPool {
public:
    static void* take() {
#ifdef ZELKOR_PLAIN_RECORD_HEAP
        return ::operator new(sizeof(Record));
#else
        State& s = state();
        ++s.live;
        if (s.freeSlots != nullptr) {
            Slot* slot = s.freeSlots;
            s.freeSlots = slot->next;
            return slot;
        }
        if (s.carvingLeft == 0) {
            if (s.nextSlab == s.slabs.size()) {
                s.slabs.push_back(static_cast<Slot*>(::operator new(sizeof(Slot) * kSlotsPerSlab)));
            }
            s.carving = s.slabs[s.nextSlab++];
            s.carvingLeft = kSlotsPerSlab;
        }
        --s.carvingLeft;
        return s.carving++;
#endif
    }

    static void give(void* record) {
#ifdef ZELKOR_PLAIN_RECORD_HEAP
        ::operator delete(record);
#else
        State& s = state();
        auto* slot = static_cast<Slot*>(record);
        slot->next = s.freeSlots;
        s.freeSlots = slot;
        if (--s.live == 0) {
            // Every record is back: the next ones are carved in order again, from the first slab,
            // so that a new list or tree lies in memory in the order it is made.
            if (kGiveBackWhenEmpty) {
                for (Slot* slab : s.slabs) ::operator delete(slab);
                s.slabs.clear();
            }
            s.freeSlots = nullptr;
            s.nextSlab = 0;
            s.carvingLeft = 0;
        }
#endif
    }

private:
    union Slot {
        Slot* next;
        alignas(Record) unsigned char bytes[sizeof(Record)];
    };
    static constexpr std::size_t kSlotsPerSlab = 4096;
    struct State {
        std::vector<Slot*> slabs;
        std::size_t nextSlab = 0;     // the slab to carve from when the current one is used up
        Slot* carving = nullptr;      // the next unused slot of the current slab
        std::size_t carvingLeft = 0;  // unused slots left in it
        Slot* freeSlots = nullptr;
        std::size_t live = 0;
    };
    static State& state() {
        static State s;
        return s;
    }
};

// Gives a record type its pool: new and delete of one record go through it.
#define ZELKOR_POOLED_RECORD(Type, giveBackWhenEmpty)                                              \
    static void* operator new(std::size_t) { return RecordPool<Type, giveBackWhenEmpty>::take(); } \
    static void operator delete(void* record) { RecordPool<Type, giveBackWhenEmpty>::give(record); } \
    static void* operator new[](std::size_t size) { return ::operator new[](size); } \
    static void operator delete[](void* block) { ::operator delete[](block); }

}  // namespace zelkor::catalog
