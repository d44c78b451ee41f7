#include "search/duplicates.h"

#include "input/prompts.h"
#include "screen/window_stack.h"
#include "search/list_store.h"

namespace zelkor::search {

using catalog::FileEntry;

void findDuplicates() {
    std::int16_t slot = nextFreeList();
    const FileEntry* p = catalog::catalogHead;
    screen::openWindow(25, 10, 43, 15, 1, 7, 1, 2);
    screen::writeWindowTitle("Find Duplicates", 0, screen::colorAttr(7, 0));

    // The chain is sorted, so every name run stands together; erased files are listed too,
    // each copy keeping its deleted flag for the display to hide.
    InsertionPoint point;
    while (p != nullptr) {
        catalog::NameString current = p->name;
        if (p->next != nullptr && sameText(p->next->name, current)) {
            do {
                addToList(*p, slot, point);
                p = p->next;
            } while (p != nullptr && sameText(p->name, current));
        } else {
            p = p->next;
        }
    }

    input::showSuccess(slot <= catalog::kMaxLists && catalog::listHead[slot] != nullptr);
    input::pressAnyKey(1);
    screen::closeWindow();
}

}  // namespace zelkor::search
