// Fuzzes parseInteger against a model of the number a text may hold.
//
// A text is a number when it is blanks, an optional sign and at least one digit to its end,
// with a value from -32768 to 32767. Otherwise the error is at the first position where the
// text so far can no longer be the start of a number (one past the end when every character
// could be, as for an empty text or a lone sign), and the value is 0.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine/console.h"
#include "platform/machine/parse_integer.h"
#include "support/fuzz_check.h"

namespace zelkor::fuzz {
namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// Digits without their leading zeros, compared as decimal numbers.
bool withinLimit(std::string_view digits, bool negative) {
    std::size_t first = digits.find_first_not_of('0');
    std::string_view significant = first == std::string_view::npos ? "" : digits.substr(first);
    std::string_view limit = negative ? "32768" : "32767";
    if (significant.size() != limit.size()) return significant.size() < limit.size();
    return significant <= limit;
}

// Whether some text that starts with this prefix is a number.
bool couldStartANumber(std::string_view prefix) {
    std::size_t i = 0;
    while (i < prefix.size() && prefix[i] == ' ') ++i;
    bool negative = i < prefix.size() && prefix[i] == '-';
    if (i < prefix.size() && (prefix[i] == '-' || prefix[i] == '+')) ++i;
    std::string_view digits = prefix.substr(i);
    for (char c : digits) {
        if (!digit(c)) return false;
    }
    return withinLimit(digits, negative);
}

struct Expected {
    long value;
    std::size_t errorPosition;
};

Expected model(std::string_view text) {
    for (std::size_t k = 1; k <= text.size(); ++k) {
        if (!couldStartANumber(text.substr(0, k))) return {0, k};
    }
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string_view::npos) return {0, text.size() + 1};
    bool negative = text[i] == '-';
    if (text[i] == '-' || text[i] == '+') ++i;
    if (i == text.size()) return {0, text.size() + 1};
    long value = std::stol(std::string(text.substr(i)));
    return {negative ? -value : value, 0};
}

}  // namespace
}  // namespace zelkor::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelkor::fuzz;
    if (size > 300) return 0;  // the model's prefix walk is quadratic; a typed line is shorter
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Expected expected = model(text);
    zelkor::platform::ParsedInteger parsed = zelkor::platform::parseInteger(text);
    FUZZ_CHECK(parsed.errorPosition == static_cast<std::int16_t>(expected.errorPosition) &&
                   parsed.value == expected.value,
               "'%.*s' gives %d at %d, the model %ld at %zu", static_cast<int>(size), text.data(), parsed.value,
               parsed.errorPosition, expected.value, expected.errorPosition);
    return 0;
}
