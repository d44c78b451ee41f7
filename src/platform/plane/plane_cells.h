// The character plane: beside the PC's 4,000 bytes of code page 437 cells, with host names, 80 x 25
// cells that each hold a Unicode character (and the marks drawn over it), its width and its
// attribute. The console and the window stack write both while the plane is in use; the window
// stack saves and restores both; the terminal then shows the plane, and the code page 437 cells
// only keep a stand-in ('?' where code page 437 has no glyph).
//
// A wide character takes two cells: its left half (width 2) and its right half (width 0, the
// same character). Either half alone, the other written over, shows as a blank (shownCell).
#pragma once

#include <cstdint>

#include "platform/plane/shown_cells.h"

namespace zelkor::platform {

constexpr int kPlaneColumns = 80;
constexpr int kPlaneRows = 25;
constexpr int kPlaneCellCount = kPlaneColumns * kPlaneRows;

struct PlaneCell {
    Glyph glyph;
    std::uint8_t attribute = 0x07;
    std::uint8_t width = 1;  // 1; 2 the left half of a wide character; 0 its right half

    friend bool operator==(const PlaneCell&, const PlaneCell&) = default;
};

// Whether the machine shows the plane (host names) or the code page 437 cells alone.
void usePlane(bool inUse);
bool planeInUse();

// The cells, row by row from the top left; the console's and the window stack's to write.
PlaneCell* planeMemory();
const PlaneCell* planeCells();

// Fresh machine: every cell a light grey blank.
void resetPlane();

// Cell index of the row as it shows: a half whose other half is missing becomes a blank of its
// attribute; the right half of a whole wide character takes its left half's attribute.
PlaneCell shownCell(const PlaneCell* cells, int index);

// The escape colour on the text's background: magenta (or light magenta on a monochrome
// display, where a dark colour on light grey reads as reverse video like the text around it);
// blue, or light blue, where the text is in that colour already.
std::uint8_t escapeAttribute(std::uint8_t textAttribute, bool mono);

}  // namespace zelkor::platform
