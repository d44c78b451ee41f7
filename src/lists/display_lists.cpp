#include "catalog/entry_line.h"
#include "input/mouse.h"
#include "input/prompts.h"
#include "lists/display_pages.h"
#include "lists/list_dialogs.h"
#include "platform/machine/console.h"
#include "screen/window_stack.h"
#include "search/list_store.h"

namespace zelkor::lists {

using catalog::FileEntry;

std::int16_t pickAlongRow(std::int16_t row, std::int16_t left, std::int16_t right, std::int16_t start) {
    screen::openWindow(1, 24, 3, 25, 1, 1, 0, 0);  // borderless, blue on blue
    input::mouseShow();
    input::mouseLimitX(right, left);
    input::mouseLimitY(row, row);
    std::int16_t column = start;
    std::int16_t pick = input::pointerPick(input::kColumnMode, row, column, 34);
    input::mouseHide();
    input::drainKeyboard();
    screen::closeWindow();
    return pick;
}

namespace {

constexpr std::int16_t kPageSize = 15;
constexpr int kBlack = 0;
constexpr int kBlue = 1;
constexpr int kRed = 4;

// The list picked among slots 1 .. next - 1 on the letter row (screen row 8): a click on a
// letter or on the blank after it, or a key. The caller checks the range.
std::int16_t pickList(std::int16_t next) {
    platform::writeText("Enter list to display");
    platform::writeLineEnd();
    for (std::int16_t i = 1; i < next; ++i) {
        platform::writeChar(static_cast<std::uint8_t>(64 + i));
        platform::writeChar(' ');
    }
    platform::writeLineEnd();
    if (!input::mousePresent) {
        platform::writeText("(<cr> to exit):");
        std::int16_t slot = input::readListLetter();
        platform::writeLineEnd();
        return slot;
    }
    std::int16_t pick = pickAlongRow(8, 34, 79, 34);
    return static_cast<std::int16_t>((pick + 1) / 2);
}

// The question after a page of count lines; true when the user wants to revise it.
bool askRevise(std::int16_t count) {
    if (!input::mousePresent) {
        platform::setTextColor(kBlue);
        platform::writeText("<r> to revise");
        platform::setTextColor(kBlack);
        return input::readUpperKey() == 'R';
    }
    // The question stands on interior row count + 1; "Yes" covers screen columns 43-45.
    platform::writeText("revise?(Yes/No)");
    std::int16_t pick = pickAlongRow(static_cast<std::int16_t>(count + 7), 42, 49, 49);
    return pick >= 9 && pick <= 11;
}

// Pages of numbered lines; erased entries are hidden and take no number. Returns true when the
// drop-number dialog marked an entry.
bool showList(std::int16_t slot) {
    bool marked = false;
    std::int16_t count = 0;
    FileEntry* pageStart = nullptr;
    platform::clearConsoleWindow();
    FileEntry* p = catalog::listHead[slot];
    while (p != nullptr) {
        platform::setTextColor(kBlack);
        if (count == 0) pageStart = p;
        if (p->deleted == 0) {
            ++count;
            platform::writeNumber(count, 0);
            platform::writeChar(' ');
            if (count < 10) platform::writeChar(' ');
            catalog::writeEntryLine(*p);
        }
        p = p->next;
        if (count == kPageSize || p == nullptr) {
            if (askRevise(count) && dropNumberDialog(pageStart, count)) marked = true;
            platform::writeLineEnd();
            count = 0;
            platform::clearConsoleWindow();
        }
    }
    return marked;
}

}  // namespace

void displayListsDialog() {
    // Not cleared between lists: once an entry is dropped, every list shown afterwards in this
    // run of the dialog is rebuilt, and so untagged, as well.
    bool dropped = false;
    std::int16_t next = search::nextFreeList();
    screen::openWindow(34, 6, 79, 24, 1, 7, 1, 1);
    screen::writeWindowTitle("Display Lists", 0, screen::colorAttr(7, 1));
    if (next <= 1) {
        platform::setTextColor(kRed);
        platform::writeText("there are no lists");
        input::pressAnyKey(0);
    } else {
        while (true) {
            platform::clearConsoleWindow();
            platform::setTextColor(kBlack);
            next = search::nextFreeList();
            std::int16_t slot = pickList(next);
            if (slot < 1 || slot >= next) break;
            // With host names a path may take several rows, and a long list has a way out.
            if (catalog::foldedNames != 0 ? showListPages(slot) : showList(slot)) dropped = true;
            if (dropped) search::purgeDroppedEntries(slot);
            if (search::nextFreeList() == 1) break;
        }
    }
    screen::closeWindow();
}

}  // namespace zelkor::lists
