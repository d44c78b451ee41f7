// Host bytes as the character plane shows them, cell by cell, so that two texts that show the
// same are the same bytes, and nothing a name holds reaches the terminal raw:
//
// - a character shows as itself in one cell, or two for a wide one (character_classes.h);
// - a combining mark is drawn over the character before it, up to kMostMarks of them, when the
//   name it belongs to is in NFC; a mark of a name that is not (an e and U+0301, which would
//   look just like the composed e acute), a mark with no character before it in its name, and
//   one past kMostMarks are escaped;
// - an escaped character shows as \xNN below U+0080 (C0 controls, DEL), as \uNNNN or \UNNNNNNNN
//   above; a byte that starts no valid UTF-8 character (and each byte of one cut short) as
//   \xNN, which is never below \x80. Each cell of an escape is marked, to be drawn in the escape
//   colour: a name that holds a backslash and "x1b" shows those four characters in the text's
//   own colour, and so unlike an escaped ESC.
// Names are the parts of a path between backslashes: marks never reach across one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelkor::platform {

constexpr int kMostMarks = 4;  // what a terminal cell holds beside its character

struct Glyph {
    char32_t character = U' ';
    char32_t marks[kMostMarks] = {};  // drawn over the character; 0 after the last

    friend bool operator==(const Glyph&, const Glyph&) = default;
};

struct ShownCell {
    Glyph glyph;
    std::uint8_t width = 1;  // 1, or 2 for a wide character
    bool escaped = false;    // one character of an escape

    friend bool operator==(const ShownCell&, const ShownCell&) = default;
};

// Appends the shown cells of the bytes.
void appendShownCells(std::string_view bytes, std::vector<ShownCell>& out);

// The shown cells as UTF-8 text, escapes as their characters (the event log spells names so).
std::string shownText(std::string_view bytes);

// Glyph as UTF-8: its character, then its marks.
void appendGlyphUtf8(const Glyph& glyph, std::string& out);
void appendUtf8(char32_t c, std::string& out);

}  // namespace zelkor::platform
