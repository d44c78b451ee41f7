// The mouse driver, kept in text cells: pointer position clamped into a column range and a row
// range, a visibility level (drawn only at 0), and per button (0 left, 1 right) a press count
// and the cell of the last press, which a query reads and resets.
//
// On a terminal the pointer jumps to wherever the user clicks. A left press inside the ranges
// counts; one outside them is no choice (it is never moved onto the nearest one) and counts only
// for a wait that takes a click anywhere. A right press counts anywhere.
//
// Without an installed driver every call has no effect and queries answer no presses.
#pragma once

#include <cstdint>

namespace zelkor::platform {

struct PressInfo {
    std::int16_t count;   // presses since the last query of this button
    std::int16_t column;  // cell of the last press (1-based)
    std::int16_t row;
};

struct PointerState {
    bool installed;
    int visibility;  // -1 after reset; the pointer is drawn only at 0
    int column;
    int row;
};

// Machine set-up: whether a driver answers at all.
void installMouseDriver(bool installed);

// The program's calls (the mouse layer of the input subsystem sits on these).
bool driverReset();  // true when a driver answered
void driverShow();
void driverHide();
void driverMoveTo(int column, int row);
void driverLimitColumns(int first, int second);  // the smaller is the minimum
void driverLimitRows(int first, int second);
PressInfo driverPressInfo(int button);
// The same query for a wait that takes a press anywhere: left presses outside the ranges count
// too. Either query resets both counts of the button.
PressInfo driverPressInfoAnywhere(int button);

// A host's reports: the pointer moved to a terminal cell; a button went down on a cell (the
// pointer moves there too, clamped into the ranges).
void reportPointer(int column, int row);
void reportPress(int button, int column, int row);

PointerState pointerState();  // for presenters: where and whether to draw the pointer

}  // namespace zelkor::platform
