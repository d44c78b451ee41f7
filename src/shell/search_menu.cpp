/*
 * Runs the Search menu over a loaded catalog and starts a name search or the duplicate finder by
 * letter, staying open after each.
 */
#include "catalog/records.h"
#include "screen/window_stack.h"
#include "search/duplicates.h"
#include "search/name_search.h"
#include "shell/menus.h"

namespace zelkor::shell {

namespace {

constexpr std::string_view kItems[] = {"&First letters", "&Partial name", "&Duplicates",
                                       "File &Extension"};

std::uint8_t dispatchSearch(std::uint8_t choice) {
    switch (choice) {
    // The argument tells the searches apart: 1 for first letters, 2 for extension, 3 for partial
    // name, which is not the order of the items.
    case 'F': search::searchDialog(1); break;
    case 'P': search::searchDialog(3); break;
    case 'D': search::findDuplicates(); break;
    case 'E': search::searchDialog(2); break;
    default: break;
    }
    return choice;
}

}  // namespace

void searchMenu() {
    if (!catalog::catalogLoaded) return;
    static const PullDownMenu kSearch{8, 4, 25, 9, 2, 2, "Search", screen::colorAttr(7, 15), 0,
                                      kItems, 4, "FPDE", "DFPE"};
    runPullDownMenu(kSearch, dispatchSearch);
}

}  // namespace zelkor::shell
