// What the two presenters share (terminal_presenter.cpp for the PC's cells, plane_presenter.cpp
// for the character plane): the terminal taken over by openPresenter, the notice of a terminal
// too small, colour looks, and the cursor. Only they include this.
#pragma once

#include <cstdint>

namespace zelkor::platform {

// False when nothing is to be drawn: no terminal, or the notice stands in place of the screen.
bool beginFrame();
// The terminal holds no frame of ours (the first one, after a resize or the notice): every cell
// is to be drawn.
bool frameIsWhole();
// Whether the locale is UTF-8: otherwise only ASCII stand-ins can be shown.
bool terminalShowsUnicode();
// The characters of one cell (a spacing character, then combining ones, then 0) in the look of
// the attribute, at a 0-based cell.
void drawGlyph(int column, int row, const wchar_t* text, std::uint8_t attribute);
// The frame is drawn: the cursor goes to its 1-based cell and the terminal is updated when
// anything changed.
void finishFrame(bool changed, int cursorColumn, int cursorRow);

}  // namespace zelkor::platform
