#include "lists/list_dialogs.h"
#include "lists/list_marks.h"
#include "search/list_store.h"

namespace zelkor::lists {

void dropListsDialog() {
    // Marks are the dialog's own until it ends; then every marked list goes at once and the
    // survivors close up, the highest first, so letters may change.
    std::uint8_t marks[catalog::kMaxLists + 1] = {};
    runListMarkDialog({"Drop Lists", "List to drop:", "< drop >", 8, 35}, marks);
    for (std::int16_t i = 1; i <= catalog::kMaxLists; ++i) {
        if (marks[i] == 1) search::dropList(i);
    }
    search::compactLists();
}

}  // namespace zelkor::lists
