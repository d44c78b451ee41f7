// Marking erased files deleted in the catalog and in the result lists while a confirmed list is
// consumed.
//
// A confirmed list is consumed from its head, so its records come in name order, and every list
// is sorted by name (the list store keeps it so). Each list therefore keeps a cursor that only
// moves forward, and the name run under a cursor (and under the catalog's last lookup) is indexed
// by directory once. Marking a whole list costs one pass over every list plus one lookup per name
// run, where marking each file by a walk from every head would cost a pass per file.
//
// The result is that of markDeletedInCatalog and markDeletedInLists for each record in turn:
// the catalog record of the same name and directory, and in every list the first record of the
// same name and directory, get deleted := 1.
#pragma once

#include <cstdint>

#include "catalog/records.h"

namespace zelkor::fileops {

// Puts the cursors at the heads of every list but the one about to be consumed (slot), whose
// records are marked as they are taken.
void beginListMarks(std::int16_t consumedSlot);

// Marks the erased file of record (the head of the consumed list) everywhere. Records must come
// in the consumed list's order; no list may change between beginListMarks and the last call.
void markErased(catalog::FileEntry& record);

}  // namespace zelkor::fileops
