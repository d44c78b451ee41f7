/*
 * Defines the catalog's shared state with its values at program start: no catalog, no lookup tree,
 * empty untagged lists and normal deletion mode.
 */
#include "catalog/records.h"

namespace zelkor::catalog {

std::int32_t distinctNameCount = 0;
CatalogEntry* catalogHead = nullptr;
CatalogEntry* catalogEnd = nullptr;
std::uint8_t foldedNames = 0;
std::uint32_t catalogGeneration = 0;
IndexNode* indexRoot = nullptr;
std::uint8_t catalogLoaded = 0;
FileEntry* listHead[kMaxLists + 1] = {};
std::uint8_t listTagged[kMaxLists + 1] = {};
std::uint8_t secureMode = 0;
std::uint8_t driveValid[kMaxDrives + 1] = {};

}  // namespace zelkor::catalog
