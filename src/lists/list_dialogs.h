// The list dialogs of the Lists menu.
#pragma once

#include <cstdint>

#include "catalog/records.h"

namespace zelkor::lists {

void displayListsDialog();
// Marks entries of the page that starts at pageStart by number; true when one was marked.
bool dropNumberDialog(catalog::FileEntry* pageStart, std::int16_t count);
void dropListsDialog();
void tagListsDialog();

}  // namespace zelkor::lists
