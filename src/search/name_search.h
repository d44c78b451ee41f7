// The First, File Name Extension and Partial searches.
#pragma once

#include <cstdint>

#include "catalog/records.h"
#include "input/text_helpers.h"

namespace zelkor::search {

void searchDialog(std::int16_t type);  // 1 First, 2 File Name Extension, 3 Partial
bool runNameSearch(std::int16_t type, std::int16_t slot, std::int16_t count,
                   const input::SearchString (&strings)[input::kMaxSearchStrings + 1]);

}  // namespace zelkor::search
