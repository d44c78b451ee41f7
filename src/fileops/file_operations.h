// Delete mode, the erasing of tagged lists, and the text report of tagged lists.
#pragma once

#include "catalog/records.h"

namespace zelkor::fileops {

void deleteModeDialog();
void fileDeletionDialog();
void markDeletedInCatalog(const catalog::FileEntry& entry);
void markDeletedInLists(const catalog::FileEntry& entry);
void textOutputDialog();

}  // namespace zelkor::fileops
