// The bulk ordering of the scan's records into the catalog chain.
//
// The scan collects every file as it is found and orders them all at its end, in place: a
// radix sort on the name (in this catalog's order, name_order.h), then the directory index.
//   - No record is copied out of the collection.
//   - With host names (folded order) it takes 8 bytes a record beside it while it sorts, for the
//     key bytes in hand; the long names lie outside the records, and without these words each
//     pass would go there for one byte. Without the memory it sorts as well, only slower.
#pragma once

#include <cstddef>

#include "catalog/records.h"

namespace zelkor::catalog {

// Sorts the records by name and, among equal names, by ascending directory index. Directory
// indices are below 2^24.
void sortByNameAndDirectory(CatalogEntry* first, std::size_t count);

}  // namespace zelkor::catalog
