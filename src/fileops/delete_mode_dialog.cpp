// The Delete Mode dialog: a blinking marker in front of the current mode; S and N choose a mode
// and keep the dialog open, anything else closes it.
#include "catalog/records.h"
#include "fileops/file_operations.h"
#include "input/mouse.h"
#include "input/prompts.h"
#include "platform/machine/console.h"
#include "screen/window_stack.h"

namespace zelkor::fileops {

namespace {

constexpr int kBlack = 0, kRed = 4;
constexpr int kBlinkingBlack = 128;
constexpr std::uint8_t kMarker = 16;

void writeModeLine(bool current, std::string_view letter, std::string_view rest) {
    platform::setTextColor(kBlinkingBlack);
    platform::writeChar(current ? kMarker : ' ');
    platform::setTextColor(kBlack);
    platform::writeText("  ");
    platform::writeText(letter);
    platform::setTextColor(kRed);
    platform::writeText(rest);
}

// Row 1 of the interior is the Secure line (pick value 1), row 2 the Normal line.
std::uint8_t pickMode(std::int16_t& row, std::int16_t& column) {
    input::mouseLimitX(33, 21);
    input::mouseLimitY(10, 13);
    input::mouseShow();
    std::int16_t pick = input::pointerPick(input::kRowMode, row, column, 10);
    input::mouseHide();
    input::drainKeyboard();
    return pick == 1 ? 'S' : pick == 2 ? 'N' : ' ';
}

}  // namespace

void deleteModeDialog() {
    screen::openWindow(21, 10, 33, 13, kRed, 7, 1, 0);
    screen::writeWindowTitle("Delete Mode", 0, screen::colorAttr(7, kRed));
    std::uint8_t key = ' ';
    std::int16_t row = 10, column = 21;  // each pick starts where the previous click was made
    do {
        platform::clearConsoleWindow();
        writeModeLine(catalog::secureMode == 1, "S", "ecure");
        platform::writeLineEnd();
        writeModeLine(catalog::secureMode == 0, "N", "ormal");
        screen::openWindow(78, 24, 80, 25, 1, 1, 0, 0);
        key = input::mousePresent ? pickMode(row, column) : input::readUpperKey();
        if (key == 'S') {
            catalog::secureMode = 1;
        } else if (key == 'N') {
            catalog::secureMode = 0;
        } else {
            key = ' ';
        }
        screen::closeWindow();
    } while (key == 'S' || key == 'N');
    screen::closeWindow();
}

}  // namespace zelkor::fileops
