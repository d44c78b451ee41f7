#include "lists/list_dialogs.h"
#include "lists/list_marks.h"

namespace zelkor::lists {

void tagListsDialog() {
    // Each toggle changes the list's tag at once; ending the dialog moves nothing.
    runListMarkDialog({"(Un) Tag Lists", "List to (un)tag:", "<tagged>", 9, 33}, catalog::listTagged);
}

}  // namespace zelkor::lists
