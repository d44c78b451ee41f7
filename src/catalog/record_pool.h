// The allocator behind the result lists' records.
//
// A search makes a record per match, a million on a big drive; the general heap spends more
// time on them than the search's own work. The list records come from a pool: fixed-size slots
// carved from large slabs, and a released slot kept for the next record, as the general heap
// keeps released memory for the next request. Records are still made with new and released with
// delete, one at a time. (The catalog's records and the lookup tree's are blocks of their own,
// records.h.) The slabs are kept for the next lists until the process ends, owned by the pool's
// state, which is never destroyed.
//
// Under AddressSanitizer the slots the pool holds free (released records, and the unused rest
// of a slab) are poisoned, so that a use of a released record is caught in the pool's own code.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ZELKOR_POISON_FREE_SLOTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELKOR_POISON_FREE_SLOTS 1
#endif
#endif

#ifdef ZELKOR_POISON_FREE_SLOTS
#include <sanitizer/asan_interface.h>
#define ZELKOR_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define ZELKOR_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define ZELKOR_POISON(address, size) ((void)(address), (void)(size))
#define ZELKOR_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace zelkor::catalog {

template <typename Record>
class RecordPool {
public:
    // The common case inline, a slot carved from the current slab; the rest apart.
    static void* take() {
        State& s = state();
        if (s.freeSlots == nullptr && s.carvingLeft != 0) {
            ++s.live;
            --s.carvingLeft;
            ZELKOR_UNPOISON(s.carving, sizeof(Slot));
            return s.carving++;
        }
        return takeElsewhere(s);
    }

    static void give(void* record) {
        State& s = state();
        auto* slot = static_cast<Slot*>(record);
        slot->next = s.freeSlots;
        s.freeSlots = slot;
        ZELKOR_POISON(slot, sizeof(Slot));
        if (--s.live == 0) {
            // Every record is back: the next ones are carved in order again, from the first slab,
            // so that a new list lies in memory as it is made.
            s.freeSlots = nullptr;
            s.nextSlab = 0;
            s.carvingLeft = 0;
        }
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
        Slot* freeSlots = nullptr;    // released slots, poisoned, linked through their first bytes
        std::size_t live = 0;
    };
    // A released slot, or the first of a slab not yet carved from.
    [[gnu::noinline]] static void* takeElsewhere(State& s) {
        ++s.live;
        if (s.freeSlots != nullptr) {
            Slot* slot = s.freeSlots;
            ZELKOR_UNPOISON(slot, sizeof(Slot));
            s.freeSlots = slot->next;
            return slot;
        }
        if (s.nextSlab == s.slabs.size()) {
            auto* slab = static_cast<Slot*>(::operator new(sizeof(Slot) * kSlotsPerSlab));
            ZELKOR_POISON(slab, sizeof(Slot) * kSlotsPerSlab);
            s.slabs.push_back(slab);
        }
        s.carving = s.slabs[s.nextSlab++];
        s.carvingLeft = kSlotsPerSlab - 1;
        ZELKOR_UNPOISON(s.carving, sizeof(Slot));
        return s.carving++;
    }

    // Made on first use and never destroyed: the slabs stay owned, and seen so by LeakSanitizer,
    // until the process is gone, and a record released while the program ends (a break ends it
    // from wherever it stands) still finds its pool.
    static State& state() {
        static State* const s = new State;
        return *s;
    }
};

// Gives a record type its pool: new and delete of one record go through it.
#define ZELKOR_POOLED_RECORD(Type)                                                   \
    static void* operator new(std::size_t) { return RecordPool<Type>::take(); }      \
    static void operator delete(void* record) { RecordPool<Type>::give(record); }    \
    static void* operator new[](std::size_t size) { return ::operator new[](size); } \
    static void operator delete[](void* block) { ::operator delete[](block); }

}  // namespace zelkor::catalog
