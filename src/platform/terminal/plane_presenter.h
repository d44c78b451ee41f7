// The presenter of the character plane (host names): the same terminal, colours, notice and
// pointer as the presenter of the PC's cells (terminal_presenter.h), with Unicode cells drawn
// through ncursesw's wide-character output.
//
// It keeps the frame it last sent and hands ncurses only the cells that changed. A wide
// character is drawn once, from its left half. The plane's width table decides the layout; a
// character whose width the terminal's library sees otherwise (a character newer than its
// Unicode tables), and every character beyond ASCII where the locale is not UTF-8, shows as '?'
// in each of its cells, so that the columns never shift.
#pragma once

#include "platform/plane/plane_cells.h"
#include "platform/terminal/terminal_presenter.h"

namespace zelkor::platform {

// The plane as it shows (shownCell), the pointer laid over it as in composeFrame: both halves of
// a wide character under the pointer take its colours exchanged.
void composePlaneFrame(const PlaneCell* cells, const FramePointer& pointer, PlaneCell frame[kPlaneCellCount]);

// Shows the plane; cursorColumn and cursorRow are 1-based screen cells.
void presentPlaneFrame(const PlaneCell* cells, int cursorColumn, int cursorRow, const FramePointer& pointer);

}  // namespace zelkor::platform
