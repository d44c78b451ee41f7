// Marking erased files deleted in the catalog and in the result lists while a confirmed list is
// consumed.
//
// A confirmed list is consumed from its head, so its records come in name order, and every list
// is sorted by name (the list store keeps it so). Each list therefore keeps a cursor that only
// moves forward, and the name run under a cursor (and under the catalog's last lookup) is indexed
// by directory once. Marking a whole list costs one pass over every list plus one lookup per name
// run, where marking each file by a walk from every head would cost a pass per file.
//
// markDeletedInCatalog and markDeletedInLists (file_operations.h) work on these cursors: the
// catalog record of the same name and directory, and in every list the first record of the same
// name and directory, get deleted := 1, exactly as a walk from every head would find them.
#pragma once

#include <cstdint>

#include "catalog/records.h"
#include "fileops/file_operations.h"

namespace zelkor::fileops {

// Puts the cursors at the heads of every list but the one about to be consumed (slot), whose
// own records are marked as they are taken. After it, markDeletedInCatalog and
// markDeletedInLists take the consumed list's records in its order, and no list and no catalog
// may change until the last of them.
void beginDeletionMarks(std::int16_t consumedSlot);

}  // namespace zelkor::fileops
