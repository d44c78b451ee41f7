#include "lists/list_marks.h"

#include "input/mouse.h"
#include "input/prompts.h"
#include "platform/machine/console.h"
#include "screen/window_stack.h"
#include "search/list_store.h"

namespace zelkor::lists {

namespace {

constexpr int kBlack = 0;
constexpr int kRed = 4;

void writeListLines(const ListMarkDialog& dialog, const std::uint8_t* marks, std::int16_t next) {
    platform::setTextColor(kBlack);
    platform::writeText(dialog.question);
    platform::writeLineEnd();
    platform::writeText("(<cr> to exit)");
    platform::writeLineEnd();
    for (std::int16_t i = 1; i < next; ++i) {
        platform::writeText("List ");
        platform::writeChar(static_cast<std::uint8_t>(64 + i));
        platform::writeChar(' ');
        platform::writeText(marks[i] == 1 ? dialog.markedText : "<  --  >");
        platform::writeLineEnd();
    }
}

}  // namespace

void runListMarkDialog(const ListMarkDialog& dialog, std::uint8_t* marks) {
    std::int16_t next = search::nextFreeList();
    // The window has one interior row more than its lines: the cursor waits on that row, and
    // each later pass scrolls its lines back onto the rows the first pass wrote, so a click on
    // screen row 11 + i always means list i.
    screen::openWindow(33, 9, 53, next + 12, 1, 7, 1, 1);
    screen::writeWindowTitle(dialog.title, 0, screen::colorAttr(7, 1));
    std::int16_t row = dialog.pointerRow, column = dialog.pointerColumn;
    if (next <= 1) {
        platform::setTextColor(kRed);
        platform::writeText("no lists");
        input::pressAnyKey(0);
        screen::closeWindow();
        return;
    }
    platform::clearConsoleWindow();
    std::int16_t k = 0;
    do {
        writeListLines(dialog, marks, next);
        screen::openWindow(78, 24, 80, 25, 1, 1, 0, 0);
        if (input::mousePresent) {
            input::mouseLimitX(53, 33);
            input::mouseLimitY(9, next + 12);
            input::mouseShow();
            k = static_cast<std::int16_t>(input::pointerPick(input::kRowMode, row, column, 9) - 2);
            input::mouseHide();
            input::drainKeyboard();
        } else {
            k = input::readListLetter();
        }
        if (k >= 1 && k < next) marks[k] = static_cast<std::uint8_t>(1 - marks[k]);
        screen::closeWindow();
    } while (k >= 1 && k < next);
    screen::closeWindow();
}

}  // namespace zelkor::lists
