#include "input/path_rows.h"

#include <algorithm>

#include "platform/machine/console.h"

namespace zelkor::input {

namespace {

using platform::ShownCell;

// The row starts of cells laid from firstColumn in a window of width columns.
std::vector<std::size_t> breakRows(const std::vector<ShownCell>& cells, int firstColumn, int width) {
    std::vector<std::size_t> starts{0};
    int room = std::max(width - firstColumn + 1, 2);
    int used = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (used > 0 && used + cells[i].width > room) {
            starts.push_back(i);
            room = std::max(width - kPathIndent + 1, 2);
            used = 0;
        }
        used += cells[i].width;
    }
    return starts;
}

// The start, "…" and the end, each about half of what maxRows rows hold; fewer of the start's
// cells where wide characters leave cells blank at the rows' ends.
std::vector<ShownCell> cutInMiddle(const std::vector<ShownCell>& cells, int firstColumn, int width, int maxRows) {
    int room = std::max(width - firstColumn + 1, 2) + (maxRows - 1) * std::max(width - kPathIndent + 1, 2);
    int tailRoom = room / 2;
    std::size_t tail = cells.size();
    for (int used = 0; tail > 0 && used + cells[tail - 1].width <= tailRoom; --tail) used += cells[tail - 1].width;
    std::size_t head = 0;
    for (int used = 0; head < tail && used + cells[head].width <= room - tailRoom - 1; ++head) {
        used += cells[head].width;
    }
    while (true) {
        std::vector<ShownCell> cut(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(head));
        ShownCell ellipsis;
        ellipsis.glyph.character = U'\u2026';
        cut.push_back(ellipsis);
        cut.insert(cut.end(), cells.begin() + static_cast<std::ptrdiff_t>(tail), cells.end());
        if (head == 0 || static_cast<int>(breakRows(cut, firstColumn, width).size()) <= maxRows) return cut;
        --head;
    }
}

}  // namespace

PathRows layPathRows(std::string_view path, std::string_view name, int firstColumn, int maxRows) {
    PathRows laid;
    laid.firstColumn = firstColumn;
    platform::appendShownCells(path, laid.cells);
    platform::appendShownCells(name, laid.cells);
    int width = platform::consoleWindowWidth();
    laid.rowStarts = breakRows(laid.cells, firstColumn, width);
    if (laid.rows() > maxRows) {
        laid.cells = cutInMiddle(laid.cells, firstColumn, width, maxRows);
        laid.rowStarts = breakRows(laid.cells, firstColumn, width);
    }
    return laid;
}

void writePathRows(const PathRows& laid) {
    for (std::size_t r = 0; r < laid.rowStarts.size(); ++r) {
        if (r > 0) {
            // A row that filled to the window's edge has already wrapped the cursor.
            if (platform::cursorColumn() != 1) platform::writeLineEnd();
            platform::moveCursor(kPathIndent, platform::cursorRow());
        }
        std::size_t from = laid.rowStarts[r];
        std::size_t to = r + 1 < laid.rowStarts.size() ? laid.rowStarts[r + 1] : laid.cells.size();
        platform::writeShownCells(laid.cells.data() + from, to - from);
    }
    if (platform::cursorColumn() != 1) platform::writeLineEnd();
}

}  // namespace zelkor::input
