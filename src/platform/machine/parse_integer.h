// The console's text-to-integer conversion, as the line input's callers use it.
#pragma once

#include <cstdint>
#include <string_view>

namespace zelkor::platform {

struct ParsedInteger {
    std::int16_t value;
    std::int16_t errorPosition;  // 0 when the whole text is a number, else 1-based position
};
// Skips leading blanks, then a decimal number with an optional sign, to the end of the text.
ParsedInteger parseInteger(std::string_view text);

}  // namespace zelkor::platform
