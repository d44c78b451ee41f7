#include "search/duplicates.h"

#include "catalog/name_order.h"
#include "input/prompts.h"
#include "platform/machine/machine_setup.h"
#include "screen/window_stack.h"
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
    const CatalogEntry* p = catalog::catalogHead;
    const CatalogEntry* end = catalog::catalogEnd;
    screen::openWindow(25, 10, 43, 15, 1, 7, 1, 2);
    screen::writeWindowTitle("Find Duplicates", 0, screen::colorAttr(7, 0));

    // The chain is sorted, so every name run stands together; erased files are listed too,
    // each copy keeping its deleted flag for the display to hide.
    InsertionPoint point;
    while (p != end) {
        const CatalogEntry* current = p;
        if (p + 1 != end && catalog::matchingEntryNames(p[1], *current)) {
            do {
                addToList(*p, slot, point);
                ++p;
            } while (p != end && catalog::matchingEntryNames(*p, *current));
        } else {
            ++p;
        }
    }

    input::showSuccess(slot <= catalog::kMaxLists && catalog::listHead[slot] != nullptr);
    input::pressAnyKey(1);
    screen::closeWindow();
}

}  // namespace zelkor::search
