// The items of a menu as every menu window shows them: one per row, the letter that picks an item
// in a colour of its own.
#pragma once

#include <string_view>

namespace zelkor::input {

// Writes items one per row at the console's cursor, a line end after all but the last. Each
// character after a '&' is drawn in letterColour, the rest in restColour.
void writeMenuItems(const std::string_view* items, int count, int letterColour, int restColour);

}  // namespace zelkor::input
