/*
 * Cuts texts, raises ASCII letters and runs the prompt loop that fills the search strings. The
 * cuts return views into the caller's bytes, so a result lives only as long as they do. The loop
 * raises each line in place first, then cuts it by characters or by bytes and copies it into its
 * slot.
 */
#include "input/text_helpers.h"

#include "platform/base/utf8.h"
#include "platform/machine/console.h"
#include "platform/plane/plane_cells.h"

namespace zelkor::input {

namespace {

// The first n characters of UTF-8 text.
std::string_view leftCharacters(std::string_view text, int n) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::size_t at = 0;
    // A malformed sequence counts as one character, and its length is at least 1, so the walk
    // moves on. With n = 1, a text that starts with a two-byte letter is cut after 2 bytes.
    for (int taken = 0; taken < n && at < text.size(); ++taken) {
        at += platform::readUtf8(bytes + at, text.size() - at).length;
    }
    return text.substr(0, at);
}

}  // namespace

std::string_view rightPart(std::string_view text, int n) {
    if (n <= 0) return {};
    auto take = static_cast<std::size_t>(n);
    return take >= text.size() ? text : text.substr(text.size() - take);
}

std::string_view leftPart(std::string_view text, int n) {
    if (n <= 0) return {};
    auto take = static_cast<std::size_t>(n);
    return take >= text.size() ? text : text.substr(0, take);
}

void upperCaseText(char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        // The bytes of a multi-byte UTF-8 character lie outside a-z, so they pass unchanged.
        if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 32);
    }
}

std::int16_t enterStrings(SearchString (&strings)[kMaxSearchStrings + 1]) {
    std::int16_t count = 0;
    // A non-empty start value lets the loop make its first pass.
    Text line("^");
    while (count < kMaxSearchStrings && !line.empty()) {
        platform::writeText("Enter string ");
        platform::writeNumber(count + 1, 0);
        platform::writeText(": ");
        line = platform::readLine();
        upperCaseText(line);
        if (!line.empty()) {
            ++count;
            // Typed with host names, the line is UTF-8 and is cut by characters.
            strings[count].assign(platform::planeInUse() ? leftCharacters(line, kMaxNameLength)
                                                         : leftPart(line, kMaxNameLength));
        }
    }
    return count;
}

}  // namespace zelkor::input
