/*
 * Keeps the help texts as constant arrays of pieces and answers two questions about them: which
 * page a menu letter stands for, and whether a piece applies under the options in force. The menu
 * finds a page with helpPageFor, then walks its pieces in order, asks shownHere about each and
 * writes those that pass. Colour carries over from one piece to the next, and a piece without a
 * line end leaves its row open, so the order of the pieces matters. The texts stay fixed at run
 * time; the options are asked of the platform at every call.
 */
#include "help/help_pages.h"

#include "help/notice.h"
#include "platform/disk/drives.h"
#include "platform/disk/trash.h"
#include "platform/machine/machine_setup.h"

namespace zelkor::help {

namespace {

constexpr int kGreen = 2, kRed = 4, kMagenta = 5, kLightGrey = 7, kYellow = 14;

// The builders fill four of PagePiece's five members, so shownWith keeps its default, always,
// until only() changes it.
constexpr PagePiece line(int colour, std::string_view text) { return {PieceKind::text, colour, text, true}; }
// Same value as part() gives, but meant for the end of a page's text. Without a line end the
// cursor stays on that row; a line end on the window's bottom row would scroll the top row away.
constexpr PagePiece lastLine(int colour, std::string_view text) { return {PieceKind::text, colour, text, false}; }
// Leaves the row open, so that the next piece continues it: "for more " followed by a prompt reads
// "for more press any key".
constexpr PagePiece part(int colour, std::string_view text) { return {PieceKind::text, colour, text, false}; }
// Keeps the colour, so a kKeepColour piece after an empty line still takes the colour of the text
// before it.
constexpr PagePiece emptyLine() { return {PieceKind::text, kKeepColour, "", true}; }
// The text stays empty because showPage takes the prompt's words from pressAnyKey. There is no
// line end either: it would be written after the window is cleared and push the second screen down
// a row.
constexpr PagePiece prompt(int colour) { return {PieceKind::prompt, colour, "", false}; }
// Works on its own copy of the piece, so it can wrap what another builder returns and change
// nothing but the condition.
constexpr PagePiece only(ShownWith when, PagePiece piece) {
    piece.shownWith = when;
    return piece;
}

// The directory limit is asked for when the page is shown, which is why that sentence is split in
// three: if the highest index were 500, the row would read "an upper limit of 500 directories.",
// all in the yellow that its first part sets.
constexpr PagePiece kGeneral[] = {
    line(kYellow, "  The purpose of this program is to allow for the quick"),
    line(kYellow, "locating of any files on the entire selected disk.  It"),
    line(kYellow, "was designed to look for both specific files, and for"),
    line(kYellow, "certain generalities.  For example, many programs create"),
    line(kYellow, "temporary files that use letters \"tmp\", \"~\" and \"bak\"."),
    line(kYellow, "Other programs leave around SETUP and README files. Once"),
    line(kYellow, "you begin looking, junk will appear to be everywhere."),
    line(kYellow, "ZL gives you a fast, easy way to eliminate it."),
    emptyLine(),
    line(kMagenta, "  All filenames and directories are scanned ONCE only."),
    line(kMagenta, "So, the program is very fast, but it does use memory!"),
    emptyLine(),
    prompt(kLightGrey),
    line(kYellow, "  There is no limit on number of files, but there is"),
    part(kYellow, "an upper limit of "),
    {PieceKind::dirLimit, kKeepColour, "", false},
    line(kKeepColour, " directories."),
    emptyLine(),
    line(kMagenta, "  ALL matching names will be found, wherever they are."),
    emptyLine(),
    line(kYellow, "  ZL does not currenty affect directories."),
};

// Item 4 has five rows in each form and exactly one form is shown, so item 5 starts on the second
// screen's seventh row either way. The rows for sameContent have no other form and therefore come
// last, where they move nothing. Their first piece ends the row that lastLine left open and the
// second makes the empty row; six rows of text then take the screen from eight rows to fifteen.
constexpr PagePiece kSearch[] = {
    line(kMagenta, "1. First Search: takes a number of strings, and then "),
    line(kMagenta, "finds all filenames whose first characters match those"),
    line(kMagenta, "strings.  For example, \"REA\" will match README, but"),
    line(kMagenta, "will not match BREACH.  Note that this method can be"),
    line(kMagenta, "used to find exact filenames also."),
    emptyLine(),
    line(kYellow, "2. Partial Search: most useful for finding files when"),
    line(kYellow, "only part of the name is known.  Example : use \"read\""),
    line(kYellow, "to find \"README\" and \"READ.ME\", etc.."),
    emptyLine(),
    line(kMagenta, "3. Duplicates: will build a list of all filenames"),
    line(kMagenta, "which are repeated anywhere on the disk.  Files "),
    line(kMagenta, "that have been deleted will not show, but may still"),
    line(kMagenta, "be listed as duplicates."),
    part(kMagenta, "for more "),
    prompt(kKeepColour),
    only(ShownWith::shortNames, line(kYellow, "4. File Extension: used exclusively for finding files")),
    only(ShownWith::shortNames, line(kYellow, "by their extensions, for example: \"tmp\" and \"tt\".  It")),
    only(ShownWith::shortNames, line(kYellow, "will only return exact matches to the strings you ")),
    only(ShownWith::shortNames, line(kYellow, "enter.  Example: \"exe\" will not match \"ex\" and \"ex\" will")),
    only(ShownWith::shortNames, line(kYellow, "not return any files with \"exe\" extensions.")),
    // A host name's extension is what follows its last dot.
    only(ShownWith::hostNames, line(kYellow, "4. File Extension: finds the files whose names end in a")),
    only(ShownWith::hostNames, line(kYellow, "dot and the string, in either case: \"log\" finds a.log")),
    only(ShownWith::hostNames, line(kYellow, "and b.LOG, but not ChangeLog or x.blog; \"tar.gz\" finds")),
    only(ShownWith::hostNames, line(kYellow, "x.tar.gz.  A name that begins with its only dot, such")),
    only(ShownWith::hostNames, line(kYellow, "as .bashrc, has no extension.")),
    emptyLine(),
    line(kMagenta, "5. Results of searches are stored in lists of file-"),
    lastLine(kMagenta, "names: one call to a search method yields one list."),
    // The content check's own item, on the rest of the second screen.
    only(ShownWith::sameContent, {PieceKind::text, kKeepColour, "", true}),
    only(ShownWith::sameContent, emptyLine()),
    only(ShownWith::sameContent, line(kYellow, "6. With --same-content Duplicates lists only files whose")),
    only(ShownWith::sameContent, line(kYellow, "bytes equal another's of the SAME name, in groups of")),
    only(ShownWith::sameContent, line(kYellow, "copies (identical files named apart are not found).")),
    only(ShownWith::sameContent, line(kYellow, "Delete then always keeps one copy of a group, so no data")),
    only(ShownWith::sameContent, line(kYellow, "is lost: the first in the catalog when all are tagged")),
    only(ShownWith::sameContent, lastLine(kYellow, "(\"kept:\"), and none if that copy has changed since.")),
};

// Twelve rows come before the prompt, which lands on the thirteenth. The prompt's light grey stays
// set after the window is cleared, so the first piece of the second screen has to name its own
// colour.
constexpr PagePiece kLists[] = {
    line(kYellow, "1. Results of searches are stored in lists of names."),
    emptyLine(),
    line(kMagenta, "2. \"Tagging\" a list marks the list for deletion."),
    emptyLine(),
    line(kYellow, "3. The \"TAG\" function will toggle the status of the tag."),
    emptyLine(),
    line(kMagenta, "4. Once tagged, lists of files may be deleted using"),
    line(kMagenta, "the \"delete\" command in the \"File\" function group."),
    emptyLine(),
    line(kYellow, "5. Dropping lists will remove the list ONLY, thus "),
    line(kYellow, "allowing more lists to be made.  This is needed since"),
    line(kYellow, "there are only so many lists."),
    prompt(kLightGrey),
    line(kMagenta, "6. Display allows you to view a list, and, if desired,"),
    line(kMagenta, "to edit the list, by removing specific items from the"),
    line(kMagenta, "list.  Missing numbers are deleted files."),
    emptyLine(),
    line(kYellow, "7. Pathnames may be truncated for display."),
};

// Item 2 shares its first row, then has three rows in either form. That makes nine rows and puts
// the prompt on the tenth with or without the trash; a row added to one form needs a partner in
// the other.
constexpr PagePiece kFiles[] = {
    line(kYellow, "1. Select Drive: scans all drives, and allows you"),
    line(kYellow, "to select from all valid drives(containing disks)."),
    line(kYellow, "Then, all files on it are read in."),
    emptyLine(),
    line(kMagenta, "2. Delete Mode: sets the method by which files are"),
    only(ShownWith::erasing, line(kMagenta, "deleted.  In \"normal\", they are just deleted.  In the")),
    only(ShownWith::erasing, line(kMagenta, "\"secure\" mode, the file will be wiped first, and will")),
    only(ShownWith::erasing, line(kMagenta, "not be recoverable.")),
    // A wiped file is never trashed: secure mode stays as it is.
    only(ShownWith::trash, line(kMagenta, "deleted.  In \"normal\", they go to the trash, and")),
    only(ShownWith::trash, line(kMagenta, "trash-restore brings them back.  In the \"secure\" mode,")),
    only(ShownWith::trash, line(kMagenta, "the file is wiped first, and will not be recoverable.")),
    emptyLine(),
    prompt(kLightGrey),
    line(kMagenta, "3. Delete: allows you to erase the files in the tagged"),
    line(kMagenta, "lists.  a. find files using Search functions"),
    line(kMagenta, "        b. examine results and modify the list using"),
    line(kMagenta, "           List functions (display/tag)"),
    line(kMagenta, "        c. once tagged, use Delete to erase them"),
    line(kRed, "   *****  WARNING  ***** "),
    line(kRed, "   ---No file is safe---"),
    emptyLine(),
    line(kYellow, "4. Text output: writes selected lists to a file"),
    lastLine(kYellow, "for you to examine later."),
};

// The version history: an entry is the version in four columns, the month, the year and its
// text; a continuation line lines up under the entry's text.
constexpr PagePiece kAbout[] = {
    line(kGreen, "Zelkor v2.0"),
    line(kGreen, kAboutNotice[0]),
    line(kGreen, kAboutNotice[1]),
    emptyLine(),
    line(kGreen, "version summary:"),
    line(kGreen, "1.0  Mar 23  first release: scan and first letters"),
    line(kGreen, "1.1  Jun 23  partial name search; lists shown"),
    line(kGreen, "             page by page"),
    line(kGreen, "1.2  Oct 23  every menu answers the mouse"),
    line(kGreen, "1.3  Feb 24  secure mode overwrites files before"),
    line(kGreen, "             they are erased"),
    line(kGreen, "1.4  Jul 24  extension search, a faster scan"),
    line(kGreen, "1.5  Dec 24  the duplicate finder"),
    prompt(kGreen),
    line(kGreen, "1.6  May 25  tagged lists written to a text file"),
    line(kGreen, "1.7  Nov 25  a balanced index; no limit on files"),
    lastLine(kGreen, "2.0  Apr 26  help pages, drop and tag dialogs"),
};

}  // namespace

// The size must agree with the declaration in the header. Letters are upper case because the menu
// raises typed keys before looking them up, and each must also stand in the menu's kPickLetters
// for a click to reach its page. The order of entries is free, since the search goes by letter.
// The spans point into the arrays above, which live as long as the program.
const HelpPage kHelpPages[5] = {
    {'F', "Files", kFiles},
    {'S', "Search", kSearch},
    {'L', "Lists", kLists},
    {'G', "General", kGeneral},
    {'A', "About", kAbout},
};

// shortNames and hostNames test the same option with opposite results, as do erasing and trash, so
// one form of a paired row is shown and the other skipped. sameContent stands alone: without that
// option its rows are left out and nothing takes their place.
bool shownHere(const PagePiece& piece) {
    // With no default label, a compiler can warn about a ShownWith value that has no case here;
    // such a piece would be shown.
    switch (piece.shownWith) {
    case ShownWith::shortNames: return !platform::longNames();
    case ShownWith::hostNames: return platform::longNames();
    case ShownWith::erasing: return !platform::trashOn();
    case ShownWith::trash: return platform::trashOn();
    case ShownWith::sameContent: return platform::sameContent();
    case ShownWith::always: break;
    }
    return true;
}

// Compares the letter exactly, so 'f' finds nothing. The menu relies on null for two choices: 0,
// from a right click, which then ends its loop, and 'C', which keeps the loop going without a
// page.
const HelpPage* helpPageFor(std::uint8_t choice) {
    // The loop variable has to be a reference: the address returned below must be that of the
    // table's entry, not of a copy that ends with the loop.
    for (const HelpPage& page : kHelpPages) {
        if (page.letter == choice) return &page;
    }
    return nullptr;
}

}  // namespace zelkor::help
