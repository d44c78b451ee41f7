// The keyboard buffer: hosts put keys into it as the PC keyboard would, a printable key as its
// code page 437 code, an extended key as 0 followed by its scan code. Code 3 (Ctrl-C) is the break
// key, never a key in the buffer: it ends the run with status 130 (see break_request.h).
#pragma once

#include <cstdint>

namespace zelkor::platform {

void deliverKey(std::uint8_t code);
void deliverExtendedKey(std::uint8_t scanCode);
// A typed character (with host names, where typed text is Unicode): ASCII as its key; beyond,
// its code page 437 code where it has one, else kCharacterKey, with the character kept beside
// the key.
constexpr std::uint8_t kCharacterKey = 0xFF;
void deliverCharacter(char32_t character);
// The character of the key taken last: the one delivered with it, else the glyph of its code.
char32_t lastKeyCharacter();
void clearKeyboardBuffer();
// The console's read of the oldest pending key; false when none is pending.
bool takeKey(std::uint8_t& code);
int pendingKeyCount();

}  // namespace zelkor::platform
