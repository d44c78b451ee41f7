// A new list filled by one pass over the catalog chain: the first string of a name search, the
// duplicate finder.
//
// The records of such a pass come in chain order, ascending by name, so each one belongs at the
// list's end or in the name run there; the fill keeps that end in hand and puts the record
// exactly where addToList would, without walking the list:
//   - a name after the end run's starts a new run, as the list's last entry;
//   - the end run's name goes directly behind the run's first entry when that run begins the
//     list, and in front of the whole run otherwise (addToList's tie rule).
// The test for an equal entry needs no walk either while a run's directories come as the scan
// orders a name run: after the run's first, each lower than the one before it (the first found
// first, then the others newest first, catalog_chain.cpp); a directory that is neither the first
// nor below the last cannot be in the run. From a record that breaks this (a name before the end
// run's, or another order of directories) the rest of the pass goes to addToList with an
// insertion point, which walks where it must: the list is the plain rule's for any records.
#pragma once

#include <climits>
#include <cstdint>

#include "catalog/name_order.h"
#include "catalog/records.h"
#include "search/list_store.h"

namespace zelkor::search {

// Adds a copy of every catalog record for which matches holds, in chain order, to the list of
// the slot, as addToList(record, slot) would one after another; whether any record matched. A
// slot outside 1..10 stores nothing; a slot that holds a list already has every record go
// through addToList. matches is asked exactly once for each record, in chain order (so it may
// carry what it learned from one record to the next), and must not change the lists.
template <typename Matches>
bool fillList(std::int16_t slot, Matches matches);

template <typename Matches>
bool fillList(std::int16_t slot, Matches matches) {
    using catalog::CatalogEntry;
    using catalog::FileEntry;
    const CatalogEntry* r = catalog::catalogHead;
    const CatalogEntry* const end = catalog::catalogEnd;
    bool found = false;
    InsertionPoint point;  // for the records from one out of the fill's order on
    if (slot >= 1 && slot <= catalog::kMaxLists && catalog::listHead[slot] == nullptr) {
        FileEntry** tail = &catalog::listHead[slot];  // the link after the list's last entry
        FileEntry** runLink = nullptr;                // where the end run's next record is linked
        const CatalogEntry* runName = nullptr;        // a record of the end run's name; null: none
        catalog::DirIndex runFirstDir = 0;            // the directory of the end run's first record
        catalog::DirIndex runLowestDir = 0;           // the lowest after the first; INT32_MAX: none
        for (; r != end; ++r) {
            if (!matches(*r)) continue;
            found = true;
            const catalog::DirIndex dir = r->dirIndex();
            const int order = runName == nullptr ? 1 : catalog::compareEntryNames(*r, *runName);
            if (order < 0 || (order == 0 && (dir == runFirstDir || dir >= runLowestDir))) {
                addToList(*r++, slot, point);
                break;
            }
            auto* added = new FileEntry{r, nullptr, r->deleted(), 0};
            if (order > 0) {
                // The list's first run takes its next records behind its first entry, any other
                // run in front of itself.
                runLink = runName == nullptr ? &added->next : tail;
                *tail = added;
                tail = &added->next;
                runName = r;
                runFirstDir = dir;
                runLowestDir = INT32_MAX;
            } else {
                added->next = *runLink;
                *runLink = added;
                if (added->next == nullptr) tail = &added->next;
                runLowestDir = dir;
            }
        }
    }
    for (; r != end; ++r) {
        if (!matches(*r)) continue;
        addToList(*r, slot, point);
        found = true;
    }
    return found;
}

}  // namespace zelkor::search
