// A host path laid over rows of the current window: the lines of Display Lists and File Deletion
// with host names, which show the file's whole path from the drive letter.
//
// The first row starts at a given column; the rows after it start at the window's fourth
// column. A wide character never straddles two rows (the row's last cell stays blank). Only a
// path that would take more than maxRows rows is shortened, in its middle, with "…" (drawn in
// the text's own colour, where a "…" of a name itself is escaped): its start and its name's end
// stay on the screen.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/plane/shown_cells.h"

namespace zelkor::input {

constexpr int kPathIndent = 4;  // the column the rows after the first start at

struct PathRows {
    std::vector<platform::ShownCell> cells;
    std::vector<std::size_t> rowStarts;  // the first cell of each row; one row at least
    int firstColumn = 1;

    int rows() const { return static_cast<int>(rowStarts.size()); }
};

// The directory path (ending with a backslash) and the name, laid for the current window's width.
PathRows layPathRows(std::string_view path, std::string_view name, int firstColumn, int maxRows);

// Writes the rows from the cursor, which stands at their first column, and leaves the cursor at
// the start of the row after them (scrolling the window as a line end would).
void writePathRows(const PathRows& rows);

}  // namespace zelkor::input
