// Keyboard and prompt helpers every menu and dialog uses. All output goes to the console at the
// cursor of the current window.
#pragma once

#include <cstdint>
#include <string_view>

namespace zelkor::input {

void drainKeyboard();

// One key as a list number: A or a gives 1 ... J gives 10; codes up to 64 give 0; codes above
// 64 give code - 64 (the caller checks the range).
std::int16_t readListLetter();

// One key, a-z raised to A-Z.
std::uint8_t readUpperKey();

// Discards typed-ahead keys and clicks, writes "press any key" when showPrompt > 0, then waits
// for a key or a click. The key that ends the wait stays pending for the next reader.
void pressAnyKey(int showPrompt);

// "success" or "no success" and a line end.
void showSuccess(bool flag);

// The last 26 characters of the directory path, the name and a line end.
void writePathLine(std::string_view name, std::string_view path);

// A text of host bytes as the screen shows it, at the cursor: with host names on the character
// plane (platform/plane/shown_cells.h), else through code page 437 (shown_text.h).
void writeShownText(std::string_view bytes);

}  // namespace zelkor::input
