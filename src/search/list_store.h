// The ten result list slots and their operations.
//
// Slots in use are always 1..n without gaps; each list is sorted by name (the catalog's order)
// and holds no two entries with the same name and directory. Every list record is a copy of a
// catalog record, owned by its list; an entry the revise dialog takes out carries a drop mark
// until its list's rebuild (records.h).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "catalog/records.h"

namespace zelkor::search {

// Where the last addition of one search went. A search hands its names over in ascending
// catalog order, so with this point each addition starts next to the previous one instead of
// walking the list from its first entry, and the test for an equal entry looks only at the run
// of entries bearing the name (the list is sorted, so they stand together), through the
// directories stamped for that run. The list that results is exactly the one the plain walk of
// the whole list gives; a search of n matches costs O(n) instead of O(n * n).
//
// Owned by the search that fills the list, on its stack, and good only while it runs: between
// two of its additions nothing else changes that list, as the program is modal, so a point
// cannot outlive the list it describes. A point whose slot or list head does not match the list
// is forgotten and the addition walks from the first entry; so does an addition whose name
// sorts before the remembered ones (the pass of the next search string starts again at the
// front of the catalog), after which the point follows that pass.
struct InsertionPoint {
    std::int16_t slot = 0;                  // 0: nothing remembered
    catalog::FileEntry* head = nullptr;     // the list's first entry after the last addition
    catalog::FileEntry* run = nullptr;      // first entry bearing the name last added or found
    catalog::FileEntry* beforeRun = nullptr;  // the entry in front of run; null: run is the first
    // The directories of run's name run are those whose stamp is runStamp; a new run takes a
    // new stamp, so nothing is cleared between names. One stamp per directory of the catalog,
    // made at the point's first addition.
    std::uint32_t runStamp = 0;
    std::vector<std::uint32_t> dirStamp;
    bool stampsWanted = true;  // false: the run is walked for the test instead
};

std::int16_t nextFreeList();  // lowest free slot 1..10, or 11 when all are in use
// A copy of the catalog record into the list of the slot; slots outside 1..10 are ignored.
void addToList(const catalog::CatalogEntry& entry, std::int16_t slot);
// The same addition, resumed from and then updating the point of the calling search.
void addToList(const catalog::CatalogEntry& entry, std::int16_t slot, InsertionPoint& point);
// A group of copies (records of one name run, in chain order) behind every entry of the list,
// in the order the duplicate finder gives a name run: g1, gk, ..., g2 into an empty list, gk, ...,
// g1 into any other. The caller hands its groups over in ascending name order, so no entry of
// the list sorts after them, and groups of one name stand one after another. Where the catalog
// folds, a run holds names that differ in case, and each entry goes behind the last of its own
// name, so that the list stays in name order. A record the list holds already is left out. The
// point follows the list's last run.
void addGroupToList(std::span<const catalog::CatalogEntry* const> group, std::int16_t slot, InsertionPoint& point);
void compactLists();
void purgeDroppedEntries(std::int16_t slot);
void dropList(std::int16_t slot);

}  // namespace zelkor::search
