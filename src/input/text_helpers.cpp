#include "input/text_helpers.h"

#include "platform/machine/console.h"

namespace zelkor::input {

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
        if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 32);
    }
}

std::int16_t enterStrings(NameString (&strings)[kMaxSearchStrings + 1]) {
    std::int16_t count = 0;
    Text line("^");
    while (count < kMaxSearchStrings && !line.empty()) {
        platform::writeText("Enter string ");
        platform::writeNumber(count + 1, 0);
        platform::writeText(": ");
        line = platform::readLine();
        upperCaseText(line);
        if (!line.empty()) {
            ++count;
            strings[count].assign(line.view());
        }
    }
    return count;
}

}  // namespace zelkor::input
