/*
 * Writes a list's files to the console ahead of the deletion question, and the lines for files
 * that were not erased. listForDeletion hands each record not yet erased to listFile and then
 * calls endListing; one DeletionListing carries the rows used and the Escape flag through them.
 * With folded names the output waits at each full page, otherwise the lines run straight through.
 */
#include "fileops/deletion_listing.h"

#include "catalog/entry_line.h"
#include "input/prompts.h"
#include "platform/machine/console.h"

namespace zelkor::fileops {

namespace {

constexpr int kPageRows = 16;
constexpr int kWindowRows = 17;  // the File Deletion window's interior
constexpr int kBlue = 1;
constexpr std::uint8_t kEscape = 27;

// The prompt on the row after the page, and the key that answers it: Escape skips the rest.
void nextPage(DeletionListing& listing) {
    std::uint8_t colour = platform::textAttribute() & 0x0F;
    platform::setTextColor(kBlue);
    platform::writeText("<esc> to the question, any key for more");
    platform::setTextColor(colour);
    std::uint8_t key = input::readUpperKey();
    // Left unread, the second code of an extended key would answer the next prompt or the question
    // itself.
    if (key == 0) input::readUpperKey();  // an extended key is one key
    listing.skipped = key == kEscape;
    listing.rows = 0;
    platform::clearConsoleWindow();
}

}  // namespace

void listFile(DeletionListing& listing, const catalog::FileEntry& entry, std::string_view prefix) {
    if (listing.skipped) return;
    if (catalog::foldedNames == 0) {
        platform::writeText(prefix);
        catalog::writeEntryLine(entry);
        return;
    }
    input::PathRows rows = catalog::entryRows(entry, 1 + static_cast<int>(prefix.size()), kPageRows);
    // With 14 rows used, a file of 2 rows still fits and one of 3 prompts first. An empty page is
    // never prompted for, so the first file goes out at once.
    if (listing.rows > 0 && listing.rows + rows.rows() > kPageRows) {
        nextPage(listing);
        if (listing.skipped) return;
    }
    platform::writeText(prefix);
    input::writePathRows(rows);
    listing.rows += rows.rows();
}

void writeOutcomeLine(const catalog::FileEntry& entry, std::string_view prefix, std::string_view path) {
    platform::writeText(prefix);
    if (catalog::foldedNames == 0) {
        input::writeShownText(path);
        platform::writeLineEnd();
        return;
    }
    input::writePathRows(catalog::entryRows(entry, 1 + static_cast<int>(prefix.size()), kPageRows));
}

void endListing(DeletionListing& listing) {
    if (catalog::foldedNames == 0) return;
    // 16 rows and a question of 1 just fill the window's 17; a question of 2 prompts first. Here
    // Escape and any other key lead to the same place, as no file is left to list.
    if (!listing.skipped && listing.rows > 0 && listing.rows + listing.questionRows > kWindowRows) nextPage(listing);
}

void listForDeletion(std::int16_t slot, int questionRows, bool (*kept)(const catalog::FileEntry&)) {
    DeletionListing listing;
    listing.questionRows = questionRows;
    for (const catalog::FileEntry* r = catalog::listHead[slot]; r != nullptr; r = r->next) {
        if (r->deleted == 0) listFile(listing, *r, kept != nullptr && kept(*r) ? "kept: " : "");
    }
    endListing(listing);
}

}  // namespace zelkor::fileops
