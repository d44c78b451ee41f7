/*
 * Runs the Lists menu over a loaded catalog and starts the dialog for each letter.
 */
#include "catalog/records.h"
#include "lists/list_dialogs.h"
#include "screen/window_stack.h"
#include "shell/menus.h"

namespace zelkor::shell {

namespace {

constexpr std::string_view kItems[] = {"&Display", "(&Un)&Tag", "d&Rop"};

std::uint8_t dispatchLists(std::uint8_t choice) {
    switch (choice) {
    case 'D': lists::displayListsDialog(); break;
    case 'T':
    case 'U': lists::tagListsDialog(); break;
    case 'R': lists::dropListsDialog(); break;
    default: break;
    }
    // D, T, U and R are all in the continuation set, so the menu stays open after their dialogs;
    // any other key closes it.
    return choice;
}

}  // namespace

void listsMenu() {
    if (!catalog::catalogLoaded) return;
    static const PullDownMenu kLists{23, 4, 32, 8, 3, 1, "Lists", screen::colorAttr(7, 15), 0,
                                     kItems, 3, "DTR", "UDTR"};
    runPullDownMenu(kLists, dispatchLists);
}

}  // namespace zelkor::shell
