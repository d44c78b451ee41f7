#include "platform/machine/parse_integer.h"

namespace zelkor::platform {

// As the PC's number conversion: blanks may lead, then an optional sign and decimal digits to
// the end of the text. A failure names the first position that is not part of a number, the
// digit that takes the value out of the 16-bit range included; an empty text fails at 1.
ParsedInteger parseInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    auto fail = [](std::size_t at) {
        return ParsedInteger{0, static_cast<std::int16_t>(at > 32767 ? 32767 : at)};
    };
    if (i == text.size()) return fail(i + 1);
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) return fail(i + 1);
    long value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return fail(i + 1);
        value = value * 10 + (c - '0');
        if (value > (negative ? 32768L : 32767L)) return fail(i + 1);
    }
    return ParsedInteger{static_cast<std::int16_t>(negative ? -value : value), 0};
}

}  // namespace zelkor::platform
