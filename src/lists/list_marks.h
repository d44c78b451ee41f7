// The one-line-per-list dialog that Drop Lists and (Un) Tag Lists share: each pass shows every
// list with its mark, and a list's letter, or a click on its line, toggles the mark.
#pragma once

#include <cstdint>
#include <string_view>

namespace zelkor::lists {

struct ListMarkDialog {
    std::string_view title;
    std::string_view question;   // the first interior line
    std::string_view markedText; // the mark of a list whose flag is 1
    std::int16_t pointerRow, pointerColumn;  // where the pointer starts for the first pick
};

// Runs the dialog over the lists in use, toggling marks[1 .. n] between 0 and 1 until a pick
// names no list. Shows "no lists" and waits for a key or a click when there is none.
void runListMarkDialog(const ListMarkDialog& dialog, std::uint8_t* marks);

}  // namespace zelkor::lists
