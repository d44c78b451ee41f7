// A name or path as the PC's cells show it (the default mode, where the character plane is not
// in use): the bytes read as UTF-8, each character as its code page 437 code, so no raw byte of
// a name ever reaches the screen.
//
// - a plain ASCII byte stays itself;
// - a valid UTF-8 character becomes the code whose glyph it is; '?' where code page 437 has
//   none, and also where the code is one the console acts on instead of drawing (7, 8, 10, 13);
// - a byte that starts no valid character, and a character cut off by the end, each become '?'.
// So a text never shows longer than its bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace zelkor::platform {

// Writes the shown codes of bytes into out (room for bytes.size() codes) and returns how many.
std::size_t shownCodes(std::string_view bytes, char* out);

}  // namespace zelkor::platform
