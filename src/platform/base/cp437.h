// Code page 437: the PC's 256 glyphs as Unicode code points, and back.
#pragma once

#include <cstdint>

namespace zelkor::platform {

// The glyph of every code 0-255, control codes included (16 is the right-pointing triangle).
char32_t cp437ToUnicode(std::uint8_t code);

// The code whose glyph is the code point; false when code page 437 cannot show it. Code points
// below 128 map to themselves.
bool unicodeToCp437(char32_t codePoint, std::uint8_t& code);

// A close ASCII stand-in for a terminal that cannot show UTF-8.
char cp437ToAscii(std::uint8_t code);

}  // namespace zelkor::platform
