#include "lists/list_dialogs.h"
#include "platform/machine/console.h"
#include "platform/machine/parse_integer.h"
#include "screen/window_stack.h"
#include "search/list_store.h"

namespace zelkor::lists {

using catalog::FileEntry;

namespace {

// The n-th entry of the page that the display numbered: erased entries took no number.
FileEntry* shownEntry(FileEntry* pageStart, std::int16_t n) {
    std::int16_t shown = 0;
    for (FileEntry* p = pageStart; p != nullptr; p = p->next) {
        if (p->deleted == 0 && ++shown == n) return p;
    }
    return nullptr;
}

}  // namespace

bool dropNumberDialog(FileEntry* pageStart, std::int16_t count) {
    screen::openWindow(16, 12, 33, 16, 1, 7, 3, 2);
    screen::writeWindowTitle("drop number...?", 0, screen::colorAttr(7, 0));
    bool marked = false;
    while (true) {
        platform::ParsedInteger number = platform::parseInteger(platform::readLine());
        if (number.errorPosition != 0) break;
        if (number.value < 1 || number.value > count) continue;
        FileEntry* entry = shownEntry(pageStart, number.value);
        if (entry == nullptr) continue;  // the page holds fewer entries than its count
        platform::writeText("dropped #");
        platform::writeNumber(number.value, 0);
        platform::writeLineEnd();
        // The entry keeps its line on the page; the list's rebuild takes it out.
        entry->dropped = 1;
        marked = true;
    }
    screen::closeWindow();
    return marked;
}

}  // namespace zelkor::lists
