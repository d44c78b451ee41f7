// The bulk ordering of the scan's records into the catalog chain.
//
// The scan collects every file as it is found and orders them all at its end, in place: a
// radix sort on the name (in this catalog's order, name_order.h), then the directory index.
// Nothing is grown beside the collection, and no record is copied out of it.
#pragma once

#include <cstddef>

#include "catalog/records.h"

namespace zelkor::catalog {

// Sorts the records by name and, among equal names, by ascending directory index. Directory
// indices are below 2^24.
void sortByNameAndDirectory(CatalogEntry* first, std::size_t count);

}  // namespace zelkor::catalog
