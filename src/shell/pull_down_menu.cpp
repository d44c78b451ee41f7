/*
 * Draws a pull-down menu from its description, then loops: a click or key becomes a letter, the
 * menu's dispatcher acts on it, and the letter it returns decides whether the menu stays open.
 */
#include "input/menu_items.h"
#include "input/mouse.h"
#include "input/prompts.h"
#include "platform/machine/console.h"
#include "screen/window_stack.h"
#include "shell/menus.h"

namespace zelkor::shell {

void runPullDownMenu(const PullDownMenu& menu, std::uint8_t (*dispatch)(std::uint8_t choice)) {
    constexpr int kBlue = 1;
    screen::openWindow(menu.left, menu.top, menu.right, menu.bottom, kBlue, 7, menu.frameStyle,
                       menu.shadowKind);
    screen::writeWindowTitle(menu.title, 0, menu.titleAttribute);
    platform::clearConsoleWindow();
    input::writeMenuItems(menu.items, menu.itemCount, menu.letterColour, kBlue);
    screen::openWindow(78, 24, 80, 25, 1, 1, 0, 0);
    std::uint8_t choice = 0;
    do {
        if (input::mousePresent) {
            // Set again on each pass, because a dialog may have moved the limits: the Exit
            // confirmation narrows them to columns 14 to 18 of row 16.
            input::mouseLimitX(menu.right, menu.left);
            input::mouseLimitY(menu.top, menu.bottom);
            input::mouseShow();
            auto row = static_cast<std::int16_t>(menu.top);
            auto column = static_cast<std::int16_t>(menu.left);
            std::int16_t pick = input::pointerPick(input::kRowMode, row, column, 4);
            // Picks count item rows from 1: in the Files menu pick 2 takes index 1 of "SMDTE",
            // 'M'. A pick outside the letters becomes 0, which the dispatchers hand back to end
            // the menu.
            choice = pick >= 1 && pick <= static_cast<int>(menu.pickLetters.size())
                         ? static_cast<std::uint8_t>(menu.pickLetters[static_cast<std::size_t>(pick - 1)])
                         : 0;
            input::mouseHide();
            input::drainKeyboard();
        } else {
            choice = input::readUpperKey();
        }
        choice = dispatch(choice);
    } while (choice != 0 && menu.continuation.find(static_cast<char>(choice)) != std::string_view::npos);
    screen::closeWindow();
    screen::closeWindow();
}

}  // namespace zelkor::shell
