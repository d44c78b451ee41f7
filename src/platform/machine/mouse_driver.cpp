/*
 * Keeps one global driver record that the host's reports fill and the program's calls adjust and
 * read. reportPress adds to a button's count; query returns that count and zeroes it, after a poll
 * that may wait for a press to arrive. Calls that change the driver, and presses, restart the idle
 * watch, while a plain pointer move does not. Position changes go through clampPosition, so the
 * pointer stays within the current ranges.
 */
#include "platform/machine/mouse_driver.h"

#include <algorithm>

#include "platform/machine/idle_detector.h"
#include "platform/machine/screen_memory.h"

namespace zelkor::platform {

namespace {

struct Driver {
    bool installed = false;
    int visibility = -1;
    int column = 41, row = 13;
    int minColumn = 1, maxColumn = kScreenColumns;
    int minRow = 1, maxRow = kScreenRows;
    std::int16_t presses[2] = {0, 0};
    std::int16_t pressesOutside = 0;  // left presses outside the ranges
    int pressColumn[2] = {1, 1};
    int pressRow[2] = {1, 1};
};
Driver driver;

void clampPosition() {
    driver.column = std::clamp(driver.column, driver.minColumn, driver.maxColumn);
    driver.row = std::clamp(driver.row, driver.minRow, driver.maxRow);
}

int onScreen(int value, int last) { return std::clamp(value, 1, last); }

}  // namespace

void installMouseDriver(bool installed) {
    driver = Driver{};
    driver.installed = installed;
}

bool driverReset() {
    noteActivity();
    if (!driver.installed) return false;
    // A fresh Driver also clears the installed flag, so it is set again on the next line. Ranges,
    // position and pending presses go back to their defaults.
    driver = Driver{};
    driver.installed = true;
    return true;
}

void driverShow() {
    noteActivity();
    // The level never rises above 0, but hides stack: two hides from 0 give -2, and two shows are
    // then needed before the pointer is drawn again.
    if (driver.installed && driver.visibility < 0) ++driver.visibility;
}

void driverHide() {
    noteActivity();
    if (driver.installed) --driver.visibility;
}

void driverMoveTo(int column, int row) {
    noteActivity();
    if (!driver.installed) return;
    driver.column = column;
    driver.row = row;
    clampPosition();
}

void driverLimitColumns(int first, int second) {
    noteActivity();
    if (!driver.installed) return;
    // Ordering first and then bringing both ends onto the screen keeps the minimum from exceeding
    // the maximum, which std::clamp requires: limits 90 and 0 become 1 to 80.
    driver.minColumn = onScreen(std::min(first, second), kScreenColumns);
    driver.maxColumn = onScreen(std::max(first, second), kScreenColumns);
    clampPosition();
}

void driverLimitRows(int first, int second) {
    noteActivity();
    if (!driver.installed) return;
    driver.minRow = onScreen(std::min(first, second), kScreenRows);
    driver.maxRow = onScreen(std::max(first, second), kScreenRows);
    clampPosition();
}

namespace {

bool leftPressed() { return driver.presses[0] > 0; }
bool leftPressedAnywhere() { return driver.presses[0] > 0 || driver.pressesOutside > 0; }
bool rightPressed() { return driver.presses[1] > 0; }

PressInfo query(int button, bool anywhere) {
    if (!driver.installed || button < 0 || button > 1) return PressInfo{0, 1, 1};
    if (button == 1) {
        pollForInput(PollKind::button1, Awaited::buttonPoll, rightPressed);
    } else {
        // The predicate must match what is counted below: a press outside the ranges is input for
        // this poll only when anywhere is set.
        pollForInput(PollKind::button0, Awaited::buttonPoll, anywhere ? leftPressedAnywhere : leftPressed);
    }
    std::int16_t count = driver.presses[button];
    // Each counter can reach 32767, so the sum is made in int and capped before narrowing; 32767 +
    // 5 stays 32767 instead of turning negative.
    if (anywhere && button == 0) count = static_cast<std::int16_t>(std::min(32767, count + driver.pressesOutside));
    PressInfo info{count, static_cast<std::int16_t>(driver.pressColumn[button]),
                   static_cast<std::int16_t>(driver.pressRow[button])};
    driver.presses[button] = 0;
    if (button == 0) driver.pressesOutside = 0;
    return info;
}

bool insideRanges(int column, int row) {
    return column >= driver.minColumn && column <= driver.maxColumn && row >= driver.minRow && row <= driver.maxRow;
}

}  // namespace

PressInfo driverPressInfo(int button) { return query(button, false); }
PressInfo driverPressInfoAnywhere(int button) { return query(button, true); }

void reportPointer(int column, int row) {
    if (!driver.installed) return;
    driver.column = column;
    driver.row = row;
    clampPosition();
}

void reportPress(int button, int column, int row) {
    if (!driver.installed || button < 0 || button > 1) return;
    noteActivity();
    // Tested before reportPointer clamps the cell, since a clamped cell is always inside. With
    // columns limited to 10 to 20, a left press at column 25 moves the pointer to 20 but goes to
    // pressesOutside.
    bool counts = button == 1 || insideRanges(column, row);
    reportPointer(column, row);
    if (!counts) {
        if (driver.pressesOutside < 32767) ++driver.pressesOutside;
        return;
    }
    if (driver.presses[button] < 32767) ++driver.presses[button];
    driver.pressColumn[button] = driver.column;
    driver.pressRow[button] = driver.row;
}

PointerState pointerState() {
    return PointerState{driver.installed, driver.visibility, driver.column, driver.row};
}

}  // namespace zelkor::platform
