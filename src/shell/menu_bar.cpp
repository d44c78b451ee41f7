// The two-row menu bar at the top of the screen: one choice per pass until Exit is confirmed.
#include "help/help_menu.h"
#include "input/mouse.h"
#include "input/prompts.h"
#include "platform/machine/console.h"
#include "screen/window_stack.h"
#include "shell/menus.h"
#include "shell/program.h"

namespace zelkor::shell {

namespace {

// Pick value (clicked column minus 1) to the bar item under it; 0 is a right click.
std::uint8_t barItemAt(std::int16_t pick) {
    // The ranges follow the words as writeBar places them: picks 1 to 5 are columns 2 to 6, Files,
    // and 11 to 16 are columns 12 to 17, Search. A pick in a gap gives 0, like a right click.
    if (pick >= 1 && pick <= 5) return 'F';
    if (pick >= 11 && pick <= 16) return 'S';
    if (pick >= 22 && pick <= 26) return 'L';
    if (pick >= 32 && pick <= 36) return 'H';
    return 0;
}

void writeBar() {
    struct Piece {
        const char* text;
        int colour;
    };
    // The trailing spaces set the columns that barItemAt tests, so a changed word or gap needs new
    // ranges there.
    static constexpr Piece kRow2[] = {{" F", 15}, {"iles     ", 7}, {"S", 15}, {"earch     ", 7},
                                      {"L", 15},  {"ists     ", 7}, {"H", 15}, {"elp", 7}};
    platform::writeText("              ZL v2.03");
    platform::writeLineEnd();
    for (const Piece& piece : kRow2) {
        platform::setTextColor(piece.colour);
        platform::writeText(piece.text);
    }
}

}  // namespace

void menuBar() {
    screen::openWindow(1, 1, 80, 2, 7, 0, 0, 0);
    platform::clearConsoleWindow();
    writeBar();
    screen::openWindow(78, 24, 80, 25, 1, 1, 0, 0);
    std::int16_t pointerRow = 2, pointerColumn = 2;
    do {
        std::uint8_t choice = 0;
        if (input::mousePresent) {
            input::mouseShow();
            input::mouseLimitX(36, 2);
            input::mouseLimitY(2, 2);
            choice = barItemAt(input::pointerPick(input::kColumnMode, pointerRow, pointerColumn, 1));
            input::mouseHide();
            input::drainKeyboard();
        } else {
            choice = input::readUpperKey();
        }
        // A menu runs to its end before control comes back, so quitRequested is tested right after
        // the Files menu may have set it. Choice 0 or an unknown letter just starts another pass.
        switch (choice) {
        case 'F': filesMenu(); break;
        case 'S': searchMenu(); break;
        case 'L': listsMenu(); break;
        case 'H': help::helpMenu(); break;
        default: break;
        }
    } while (!quitRequested);
    // The small corner window closes first, then the bar under it.
    screen::closeWindow();
    screen::closeWindow();
}

}  // namespace zelkor::shell
