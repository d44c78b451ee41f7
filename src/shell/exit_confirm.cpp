/*
 * Asks the Exit question in a small window and returns true only for a yes: a click on the y when
 * a mouse is present, the Y key when not.
 */
#include "input/mouse.h"
#include "input/prompts.h"
#include "platform/machine/console.h"
#include "screen/window_stack.h"
#include "shell/menus.h"

namespace zelkor::shell {

bool exitConfirm() {
    screen::openWindow(1, 15, 25, 17, 1, 7, 2, 2);
    screen::writeWindowTitle("Exit", 1, screen::colorAttr(7, 1));
    platform::writeText("Are you sure(y/n)? ");
    bool yes = false;
    if (input::mousePresent) {
        screen::openWindow(78, 24, 80, 25, 1, 1, 0, 0);
        input::mouseShow();
        input::mouseLimitX(18, 14);
        input::mouseLimitY(16, 16);
        std::int16_t row = 16, column = 18;
        std::int16_t pick = input::pointerPick(input::kColumnMode, row, column, 1);
        // A pick is the clicked column minus 1, so 13 and 14 are columns 14 and 15; any other pick
        // counts as no.
        yes = pick == 13 || pick == 14;
        screen::closeWindow();
        input::mouseHide();
        input::drainKeyboard();
    } else {
        yes = input::readUpperKey() == 'Y';
    }
    screen::closeWindow();
    return yes;
}

}  // namespace zelkor::shell
