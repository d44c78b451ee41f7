// The mouse layer in text cells, and pointer picking.
//
// mousePresent is set once at start-up from mouseReset and never changes; every menu and dialog
// tests it to choose between a click and a key.
#pragma once

#include <cstdint>

namespace zelkor::input {

extern std::uint8_t mousePresent;

bool mouseReset();
void mouseShow();
void mouseHide();
void mouseMoveTo(int row, int column);
void mouseLimitX(int first, int second);  // columns; the smaller is the minimum
void mouseLimitY(int first, int second);  // rows
// Presses of the button since its last query; row and column := the cell of its last press.
// A left press outside the pointer's ranges is none of them: on a terminal the pointer jumps to
// the click, and a click beside a choice must not pick the choice nearest to it.
std::int16_t mousePressInfo(int button, std::int16_t& row, std::int16_t& column);
// Presses of the button since its last query, wherever they were: "press any key" takes a
// click anywhere.
std::int16_t mousePressesAnywhere(int button);
void mouseClearPresses();

enum PickMode : std::int16_t { kColumnMode = 0, kRowMode = 1 };

// Parks the pointer on (row, column), waits for a click and leaves the clicked cell in row and
// column. Returns 0 for the right button, else the clicked column (column mode) or row (row
// mode) minus offset, or -1 in any other mode. Keys are not looked at.
std::int16_t pointerPick(std::int16_t mode, std::int16_t& row, std::int16_t& column, std::int16_t offset);

}  // namespace zelkor::input
