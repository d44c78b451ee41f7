// One copy always kept (--same-content): the groups of copies of the latest same-content
// Duplicates search (search/content_groups.h) hold for every tagged list, whichever search made
// it, in every mode of the deletion (normal, secure, the trash, the log).
//
// - The kept set is fixed once, before the first "delete (y/n)", as if every tagged list were
//   confirmed: of a group whose every copy that is catalogued and not yet erased is in a tagged
//   list, the copy that comes first in the catalog chain is kept. Its listing line reads "kept: "
//   and its path; it is not erased and stays in the catalog, so the searches still find it.
// - A copy in no tagged list (one taken out of its list, for instance) is a copy that remains.
// - Just before the first copy of a group goes (wiped, trashed or handed to the erase batch),
//   every copy of the group is asked again for the device, inode, size and times its bytes were
//   compared with: when the kept copy (or, with none kept, every copy that remains) is gone or
//   changed, none of the group goes ("kept copy changed"); a copy to go that changed stays itself
//   ("changed since compared"). A group is asked once a deletion.
#pragma once

#include <string_view>

#include "catalog/records.h"

namespace zelkor::fileops {

// At the start of the File Deletion dialog: the kept set, from the tagged lists as they are.
void fixKeptCopies();

// Whether the record is the kept copy of its group.
bool isKeptCopy(const catalog::FileEntry& record);

// What the keep-one rule says of a record about to be handled (not erased yet). Asking for the
// first copy of a group to go is what asks the group's files again.
struct KeepVerdict {
    enum class Rule : std::uint8_t { none, keep, refuse };
    Rule rule = Rule::none;        // none: the file is handled as ever
    std::string_view reason;       // refuse: why it stays
};
KeepVerdict keepVerdictFor(const catalog::FileEntry& record);

}  // namespace zelkor::fileops
