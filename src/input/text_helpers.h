// Text helpers: parts of a text, upper-casing, and the search-string prompt.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/base/text.h"

namespace zelkor::input {

constexpr int kMaxSearchStrings = 10;

// A typed search string: 12 characters, one byte each as the PC types them; with host names 12
// Unicode characters, as UTF-8.
using SearchString = BoundedText<kMaxNameLength * 4>;

// The last n characters of text (the whole text when n >= its length, empty when n <= 0).
std::string_view rightPart(std::string_view text, int n);
// The first n characters of text, likewise.
std::string_view leftPart(std::string_view text, int n);
// Raises a-z to A-Z in place; every other code stays.
void upperCaseText(char* text, std::size_t length);
template <std::size_t N>
void upperCaseText(BoundedText<N>& text) { upperCaseText(text.bytes, text.length); }

// Prompts "Enter string k: " for up to ten strings, upper-cased (ASCII letters) and cut to 12
// characters, until an empty line. strings[1..count] receive them (index 0 unused); slots above
// count are not touched. Returns count.
std::int16_t enterStrings(SearchString (&strings)[kMaxSearchStrings + 1]);

}  // namespace zelkor::input
