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

std::int16_t nextFreeList();  // lowest free slot 1..10, or 11 when all are in use
void addToList(const catalog::FileEntry& entry, std::int16_t slot);  // slots outside 1..10 ignored
void compactLists();
void purgeDroppedEntries(std::int16_t slot);
void dropList(std::int16_t slot);

}  // namespace zelkor::search
