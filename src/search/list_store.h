// The ten result list slots and their operations.
//
// Slots in use are always 1..n without gaps; each list is sorted by name and holds no two
// entries with the same name and directory. Every list record is a copy owned by its list.
#pragma once

#include <cstdint>
#include <string_view>

#include "catalog/records.h"

namespace zelkor::search {

// An entry renamed to this is removed at its list's next rebuild; no catalogued name can equal it.
inline constexpr std::string_view kDroppedMarker = "killme#now";

// Where the last addition of one search went. A search hands its names over in ascending
// order, so with this point each addition starts next to the previous one instead of walking
// the list from its first entry, and tests only the name run it joins for an equal entry
// (the list is sorted, so equal names stand together). The resulting list is exactly the one
// the plain walk gives.
//
// Owned by the search that fills the list, on its stack, and good only while it runs: nothing
// else changes a list between two of its additions, as the program is modal. A point whose
// slot or list head does not match the list is forgotten and the addition walks from the
// first entry; so does an addition whose name sorts before the remembered ones (the pass of
// the next search string starts again at the front of the catalog).
struct InsertionPoint {
    std::int16_t slot = 0;                 // 0: nothing remembered
    catalog::FileEntry* head = nullptr;    // the list's first entry after the last addition
    catalog::FileEntry* before = nullptr;  // the entry the last addition was linked behind
    catalog::FileEntry* added = nullptr;   // the last added entry
    bool behindEqualHead = false;          // it went behind a first entry of the same name
    // The directories of a run of the list are those whose stamp is runStamp; a new run takes
    // a new stamp, so nothing is cleared between names.
    bool stampsOfAdded = false;            // the stamps are those of the last addition's run
    std::uint32_t runStamp = 0;
    std::uint32_t dirStamp[catalog::kMaxDirIndex + 1] = {};
};

std::int16_t nextFreeList();  // lowest free slot 1..10, or 11 when all are in use
void addToList(const catalog::FileEntry& entry, std::int16_t slot);  // slots outside 1..10 ignored
// The same addition, resumed from and then updating the point of the calling search.
void addToList(const catalog::FileEntry& entry, std::int16_t slot, InsertionPoint& point);
void compactLists();
void purgeDroppedEntries(std::int16_t slot);
void dropList(std::int16_t slot);

}  // namespace zelkor::search
