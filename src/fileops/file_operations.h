// Delete mode, the erasing of tagged lists, and the text report of tagged lists.
#pragma once

#include "catalog/records.h"

namespace zelkor::fileops {

void deleteModeDialog();
void fileDeletionDialog();
// While a confirmed list is consumed (see deletion_marks.h): entry is its record in hand.
void markDeletedInCatalog(const catalog::FileEntry& entry);
void markDeletedInLists(catalog::FileEntry& entry);
void textOutputDialog();

}  // namespace zelkor::fileops
