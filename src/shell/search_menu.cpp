#include "catalog/records.h"
#include "screen/window_stack.h"
#include "shell/menus.h"

namespace zelkor::shell {

namespace {

constexpr std::string_view kItems[] = {"&First letters", "&Partial name", "&Duplicates",
                                       "File &Extension"};

std::uint8_t dispatchSearch(std::uint8_t choice) {
    switch (choice) {
    case 'F': break;
    case 'P': break;
    case 'D': break;
    case 'E': break;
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
