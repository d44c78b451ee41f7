// Runs of screen cells read and written directly, bypassing the console. Cells are addressed
// linearly (row * 80 + column), so a run past column 79 goes on at column 0 of the next row;
// cells that would lie before the first or after the last cell of the screen are skipped.
#include <algorithm>
#include <cstring>

#include "platform/base/cp437.h"
#include "platform/machine/screen_memory.h"
#include "platform/plane/plane_cells.h"
#include "screen/window_stack.h"

namespace zelkor::screen {

namespace {

constexpr int kCells = platform::kScreenColumns * platform::kScreenRows;

struct Run {
    int firstCell;  // on screen
    int skipped;    // cells of the run before the screen's first cell
    int count;      // cells on screen
};

Run clip(int column, int row, int count) {
    int start = row * platform::kScreenColumns + column;
    int skipped = start < 0 ? -start : 0;
    int first = start + skipped;
    int n = count - skipped;
    if (n <= 0 || first >= kCells) return Run{0, 0, 0};
    if (n > kCells - first) n = kCells - first;
    return Run{first, skipped, n};
}

}  // namespace

void readScreenCells(int column, int row, int count, std::uint8_t* buffer) {
    Run run = clip(column, row, count);
    if (run.count == 0) return;
    std::memcpy(buffer + run.skipped * 2, platform::videoMemory() + run.firstCell * 2,
                static_cast<std::size_t>(run.count) * 2);
}

void writeScreenCells(int column, int row, int count, const std::uint8_t* buffer) {
    Run run = clip(column, row, count);
    if (run.count == 0) return;
    std::memcpy(platform::videoMemory() + run.firstCell * 2, buffer + run.skipped * 2,
                static_cast<std::size_t>(run.count) * 2);
}

void writeScreenText(int column, int row, std::uint8_t attribute, std::string_view text) {
    Run run = clip(column, row, static_cast<int>(text.size()));
    if (run.count == 0) return;
    std::uint8_t* cell = platform::videoMemory() + run.firstCell * 2;
    for (int i = 0; i < run.count; ++i) {
        *cell++ = static_cast<std::uint8_t>(text[static_cast<std::size_t>(run.skipped + i)]);
        *cell++ = attribute;
    }
    if (!platform::planeInUse()) return;
    platform::PlaneCell* shown = platform::planeMemory() + run.firstCell;
    for (int i = 0; i < run.count; ++i) {
        auto code = static_cast<std::uint8_t>(text[static_cast<std::size_t>(run.skipped + i)]);
        shown[i] = platform::PlaneCell{platform::Glyph{platform::cp437ToUnicode(code), {}}, attribute, 1};
    }
}

void readPlaneCells(int column, int row, int count, platform::PlaneCell* buffer) {
    Run run = clip(column, row, count);
    if (run.count == 0) return;
    std::copy_n(platform::planeCells() + run.firstCell, run.count, buffer + run.skipped);
}

void writePlaneCells(int column, int row, int count, const platform::PlaneCell* buffer) {
    Run run = clip(column, row, count);
    if (run.count == 0) return;
    platform::videoMemory();  // a write to the screen, as any other
    std::copy_n(buffer + run.skipped, run.count, platform::planeMemory() + run.firstCell);
}

}  // namespace zelkor::screen
