// The listing of a tagged list that File Deletion shows before it asks "delete (y/n)".
//
// Short names: every file's line, the window scrolling as it fills. Host names: every file's
// whole path (input/path_rows.h), a page of 16 rows at a time. When the next file does not fit
// the page, the page's prompt stands on the row after it: any key shows the next page, Escape
// goes straight to the question. The question's own rows (questionRows, below the listing) fit
// the window with the last page, or follow one more prompt on a clear window: every file to be
// handled has then been on the screen while the program waited, or the user chose to skip.
#pragma once

#include <cstdint>
#include <string_view>

#include "catalog/records.h"

namespace zelkor::fileops {

// One listing, page by page.
struct DeletionListing {
    int questionRows = 1;  // rows the question takes after the listing
    int rows = 0;          // rows of the page in hand
    bool skipped = false;  // Escape: the rest goes unlisted
};

// A file's line; prefix (such as "kept: ") stands before its path on its first row.
void listFile(DeletionListing& listing, const catalog::FileEntry& entry, std::string_view prefix = {});
// After the last file: where the question does not fit below the page, one more prompt and a
// clear window.
void endListing(DeletionListing& listing);

// The line that says a file was not erased, after the listing: with host names its whole path
// over as many rows as it takes, as the listing showed it; with short names the full path.
void writeOutcomeLine(const catalog::FileEntry& entry, std::string_view prefix, std::string_view path);

// The whole listing of the files of the list not yet erased; those kept says are kept copies
// (kept_copies.h) stand as "kept: " and their path.
void listForDeletion(std::int16_t slot, int questionRows, bool (*kept)(const catalog::FileEntry&) = nullptr);

}  // namespace zelkor::fileops
