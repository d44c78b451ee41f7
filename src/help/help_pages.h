// The fixed texts of the five help pages, as data: each page is the sequence of pieces written
// into its window, one or two screens, the first ending with the "press any key" prompt.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace zelkor::help {

enum class PieceKind : std::uint8_t {
    text,       // the text (an empty text with a line end is an empty line)
    dirLimit,   // the highest directory index, in decimal without padding
    prompt,     // "press any key", a wait, then the interior is cleared for the second screen
    // The pieces after it are for a machine set up with the content check (--same-content)
    // alone: without it the page ends here, with it the piece's line end comes and they follow.
    sameContentFrom,
};

constexpr int kKeepColour = -1;

struct PagePiece {
    PieceKind kind;
    int colour;  // text colour set before the piece, or kKeepColour
    std::string_view text;
    bool lineEnd;
};

struct HelpPage {
    std::uint8_t letter;  // the Help menu choice that shows it
    std::string_view title;
    std::span<const PagePiece> pieces;
};

extern const HelpPage kHelpPages[5];

// The page of a Help menu choice, or null for a choice without a page.
const HelpPage* helpPageFor(std::uint8_t choice);

}  // namespace zelkor::help
