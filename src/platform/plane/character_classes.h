// What each character is on the character plane: drawn in one cell, in two, over the character
// before it, or escaped (see scripts/make-character-tables.py for which is which, and why), and
// whether a text of characters is in the canonical composed form (NFC) that the host's tools
// write names in.
//
// The plane's own width table: the program decides how many cells a character takes, never the
// terminal's library, so the screen's columns are the same on every host.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelkor::platform {

enum class CharacterClass : std::uint8_t {
    narrow,   // one cell
    wide,     // two cells
    mark,     // drawn over the character before it: no cell of its own
    escaped,  // shown as \x.., \u.... or \U........ in the escape colour
};

CharacterClass characterClass(char32_t c);

// Cells a shown character takes: 2 for a wide one, else 1.
inline int cellWidth(char32_t c) { return characterClass(c) == CharacterClass::wide ? 2 : 1; }

// The canonical combining class (0 for a starter).
std::uint8_t combiningClass(char32_t c);

// Whether the characters are in NFC: composing their canonical decomposition gives them back.
bool inComposedForm(const char32_t* text, std::size_t count);

}  // namespace zelkor::platform
