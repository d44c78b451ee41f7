// The Help menu: five topics in a small window; each topic shows its page over the screen and
// the menu waits for the next topic. C keeps the menu open without a page (keyboard only).
#include "help/help_menu.h"

#include "catalog/records.h"
#include "help/help_pages.h"
#include "input/menu_items.h"
#include "input/mouse.h"
#include "input/prompts.h"
#include "platform/machine/console.h"
#include "screen/window_stack.h"

namespace zelkor::help {

namespace {

constexpr std::string_view kItems[] = {"&Files", "&Search", "&Lists", "&General", "&About..."};
constexpr std::string_view kPickLetters = "FSLGA";  // item rows 1..5
constexpr std::string_view kContinuation = "GFLSCA";
constexpr int kBlue = 1, kDarkGrey = 8;

std::uint8_t readChoice() {
    if (!input::mousePresent) return input::readUpperKey();
    input::mouseLimitX(52, 40);
    input::mouseLimitY(4, 10);
    input::mouseShow();
    std::int16_t row = 4, column = 40;
    std::int16_t pick = input::pointerPick(input::kRowMode, row, column, 4);
    std::uint8_t choice = pick >= 1 && pick <= static_cast<int>(kPickLetters.size())
                              ? static_cast<std::uint8_t>(kPickLetters[static_cast<std::size_t>(pick - 1)])
                              : 0;
    input::mouseHide();
    input::drainKeyboard();
    return choice;
}

void showPage(const HelpPage& page) {
    screen::openWindow(10, 4, 70, 20, 7, 0, 1, 0);
    screen::writeWindowTitle(page.title, 1, screen::colorAttr(0, 7));
    for (const PagePiece& piece : page.pieces) {
        if (!shownHere(piece)) continue;
        if (piece.colour != kKeepColour) platform::setTextColor(piece.colour);
        switch (piece.kind) {
        case PieceKind::text: platform::writeText(piece.text); break;
        case PieceKind::dirLimit: platform::writeNumber(catalog::maxDirIndex(), 0); break;
        case PieceKind::prompt:
            input::pressAnyKey(1);
            platform::clearConsoleWindow();
            break;
        }
        if (piece.lineEnd) platform::writeLineEnd();
    }
    // The key that ends the page is used up here, not taken as the next topic.
    screen::openWindow(78, 24, 80, 25, 1, 1, 0, 0);
    input::pressAnyKey(0);
    input::drainKeyboard();
    screen::closeWindow();
    screen::closeWindow();
}

}  // namespace

void helpMenu() {
    screen::openWindow(40, 4, 52, 10, kDarkGrey, 7, 1, 1);
    screen::writeWindowTitle("Help", 0, screen::colorAttr(7, 0));
    platform::clearConsoleWindow();
    input::writeMenuItems(kItems, 5, kBlue, kDarkGrey);
    std::uint8_t choice = 0;
    do {
        screen::openWindow(78, 24, 79, 25, 1, 1, 0, 0);
        choice = readChoice();
        screen::closeWindow();
        if (const HelpPage* page = helpPageFor(choice)) showPage(*page);
    } while (choice != 0 && kContinuation.find(static_cast<char>(choice)) != std::string_view::npos);
    screen::closeWindow();
}

}  // namespace zelkor::help
