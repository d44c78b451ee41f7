// The pages of Display Lists with host names: each entry's whole path over as many rows as it
// takes (input/path_rows.h), and a way out of a long list.
//
// A page holds at most 15 entries and as many whole ones as fit the interior's first 16 rows,
// each numbered on its first row; the page's question stands on the row after. A path too long
// for a page alone is shortened in its middle. After each page:
// - r (or Yes) revises the page, then the next page follows, as with short names;
// - b, B or Page Up (or Back) shows the page before, the same entries under the same numbers,
//   an entry dropped meanwhile as "(dropped)"; on the first page, the first page again;
// - Escape (or a right click) ends the list here: the caller takes out the entries dropped so
//   far, as at the list's end, and asks for the next list;
// - any other key (or click) shows the next page; after the last page the list ends.
#pragma once

#include <cstdint>

namespace zelkor::lists {

// True when an entry of the list was dropped.
bool showListPages(std::int16_t slot);

// A click along one screen row of the Display window, columns left to right, the pointer
// starting at column start while the cursor waits unseen in the bottom left corner: the clicked
// column minus 34 (the window's left frame), 0 for the right button.
std::int16_t pickAlongRow(std::int16_t row, std::int16_t left, std::int16_t right, std::int16_t start);

}  // namespace zelkor::lists
