#include "search/duplicates.h"

#include "catalog/name_order.h"
#include "input/prompts.h"
#include "platform/machine/machine_setup.h"
#include "screen/window_stack.h"
#include "search/list_fill.h"
#include "search/list_store.h"
#include "search/same_content.h"

namespace zelkor::search {

using catalog::CatalogEntry;

void findDuplicates() {
    if (platform::sameContent()) {
        findSameContentDuplicates();
        return;
    }
    std::int16_t slot = nextFreeList();
    screen::openWindow(25, 10, 43, 15, 1, 7, 1, 2);
    screen::writeWindowTitle("Find Duplicates", 0, screen::colorAttr(7, 0));

    // The chain is sorted, so every name run stands together: a record is in a run of two or
    // more when it shares its name with a neighbour. Erased files are listed too, each copy
    // keeping its deleted flag for the display to hide.
    const CatalogEntry* const end = catalog::catalogEnd;
    bool sharesWithPrevious = false;
    fillList(slot, [end, &sharesWithPrevious](const CatalogEntry& r) {
        const bool sharesWithNext = &r + 1 != end && catalog::matchingEntryNames((&r)[1], r);
        const bool inRun = sharesWithPrevious || sharesWithNext;
        sharesWithPrevious = sharesWithNext;
        return inRun;
    });

    input::showSuccess(slot <= catalog::kMaxLists && catalog::listHead[slot] != nullptr);
    input::pressAnyKey(1);
    screen::closeWindow();
}

}  // namespace zelkor::search
