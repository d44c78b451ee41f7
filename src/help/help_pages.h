// The fixed texts of the five help pages, as data: each page is the sequence of pieces written
// into its window, one or two screens, the first ending with the "press any key" prompt. A few
// rows say what the machine does with its options: such a row comes in two forms, each shown
// only where it is true, so that the rows around it stay where they are.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace zelkor::help {

enum class PieceKind : std::uint8_t {
    text,       // the text (an empty text with a line end is an empty line)
    dirLimit,   // the highest directory index, in decimal without padding
    prompt,     // "press any key", a wait, then the interior is cleared for the second screen
};

constexpr int kKeepColour = -1;

// Where a piece is written: always, or only with the names or the deletion the machine has.
enum class ShownWith : std::uint8_t {
    always,
    shortNames,  // the disk services name files by DOS short names
    hostNames,   // --long-names: files are known by their host names
    erasing,     // a deletion erases (no --trash)
    trash,       // --trash: a deletion in normal mode moves files into the trash
    sameContent, // --same-content: Duplicates compares bytes, a deletion keeps one copy
};

struct PagePiece {
    PieceKind kind;
    int colour;  // text colour set before the piece, or kKeepColour
    std::string_view text;
    bool lineEnd;
    ShownWith shownWith = ShownWith::always;
};

struct HelpPage {
    std::uint8_t letter;  // the Help menu choice that shows it
    std::string_view title;
    std::span<const PagePiece> pieces;
};

extern const HelpPage kHelpPages[5];

// Whether a piece is written on this machine.
bool shownHere(const PagePiece& piece);

// The page of a Help menu choice, or null for a choice without a page.
const HelpPage* helpPageFor(std::uint8_t choice);

}  // namespace zelkor::help
