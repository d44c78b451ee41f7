/*
 * Keeps the character plane's cells and the flag that says whether it is in use. Either half of a
 * wide character may be overwritten alone; shownCell settles that on reading and leaves the stored
 * cells as they are.
 */
#include "platform/plane/plane_cells.h"

namespace zelkor::platform {

namespace {
PlaneCell cells[kPlaneCellCount];
bool inUse = false;
}  // namespace

void usePlane(bool on) { inUse = on; }
bool planeInUse() { return inUse; }

PlaneCell* planeMemory() { return cells; }
const PlaneCell* planeCells() { return cells; }

void resetPlane() {
    for (PlaneCell& cell : cells) cell = PlaneCell{};
}

PlaneCell shownCell(const PlaneCell* row, int index) {
    PlaneCell cell = row[index];
    int column = index % kPlaneColumns;
    bool whole = true;
    if (cell.width == 2) {
        // The column tests here and below keep halves from pairing across the edge of a row.
        whole = column + 1 < kPlaneColumns && row[index + 1].width == 0 && row[index + 1].glyph == cell.glyph;
    } else if (cell.width == 0) {
        whole = column > 0 && row[index - 1].width == 2 && row[index - 1].glyph == cell.glyph;
        if (whole) cell.attribute = row[index - 1].attribute;
    }
    if (!whole) cell = PlaneCell{Glyph{}, cell.attribute, 1};
    return cell;
}

std::uint8_t escapeAttribute(std::uint8_t textAttribute, bool mono) {
    int colour = mono ? 13 : 5;
    if ((textAttribute & 0x0F) == colour) colour = mono ? 9 : 1;
    // Keeps the background and drops bit 7: in colour, 0x70 gives 0x75, and 0x75 gives 0x71.
    return static_cast<std::uint8_t>((textAttribute & 0x70) | colour);
}

}  // namespace zelkor::platform
