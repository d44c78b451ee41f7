/*
 * Hands pointer calls to the platform's driver and builds on them a wait that turns a click into a
 * number.
 */
#include "input/mouse.h"

#include "platform/machine/mouse_driver.h"

namespace zelkor::input {

std::uint8_t mousePresent = 0;

bool mouseReset() { return platform::driverReset(); }
void mouseShow() { platform::driverShow(); }
void mouseHide() { platform::driverHide(); }
// The driver takes the column first, the reverse of this layer's order.
void mouseMoveTo(int row, int column) { platform::driverMoveTo(column, row); }
void mouseLimitX(int first, int second) { platform::driverLimitColumns(first, second); }
void mouseLimitY(int first, int second) { platform::driverLimitRows(first, second); }

std::int16_t mousePressInfo(int button, std::int16_t& row, std::int16_t& column) {
    platform::PressInfo info = platform::driverPressInfo(button);
    row = info.row;
    column = info.column;
    return info.count;
}

std::int16_t mousePressesAnywhere(int button) { return platform::driverPressInfoAnywhere(button).count; }

void mouseClearPresses() {
    std::int16_t row = 0, column = 0;
    mousePressInfo(0, row, column);
    mousePressInfo(1, row, column);
}

std::int16_t pointerPick(std::int16_t mode, std::int16_t& row, std::int16_t& column, std::int16_t offset) {
    mouseMoveTo(row, column);
    // A press made before the wait would otherwise count as the pick.
    mouseClearPresses();
    std::int16_t left = 0, right = 0;
    do {
        left = mousePressInfo(0, row, column);
        // Every query overwrites row and column, so the right button is asked only when the left
        // has no press; otherwise the left click's cell would be lost.
        if (left == 0) right = mousePressInfo(1, row, column);
    } while (left == 0 && right == 0);
    if (left == 0) return 0;
    switch (mode) {
    case kColumnMode: return static_cast<std::int16_t>(column - offset);
    // With offset 4, a click on row 7 gives 3.
    case kRowMode: return static_cast<std::int16_t>(row - offset);
    default: return -1;
    }
}

}  // namespace zelkor::input
