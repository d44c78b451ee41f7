/*
 * Draws a menu's rows from strings in which '&' marks the picking letter.
 */
#include "input/menu_items.h"

#include <cstdint>

#include "platform/machine/console.h"

namespace zelkor::input {

void writeMenuItems(const std::string_view* items, int count, int letterColour, int restColour) {
    for (int i = 0; i < count; ++i) {
        std::string_view item = items[i];
        for (std::size_t k = 0; k < item.size(); ++k) {
            // An '&' that ends the item is drawn itself, in restColour; "&&" draws one '&' in
            // letterColour.
            bool letter = item[k] == '&' && k + 1 < item.size();
            if (letter) ++k;
            platform::setTextColor(letter ? letterColour : restColour);
            platform::writeChar(static_cast<std::uint8_t>(item[k]));
        }
        if (i + 1 < count) platform::writeLineEnd();
    }
}

}  // namespace zelkor::input
