// The keyboard buffer: hosts put keys into it as the PC keyboard would, a printable key as its
// code page 437 code, an extended key as 0 followed by its scan code. Code 3 (Ctrl-C) is the break
// key, never a key in the buffer: it ends the run with status 130 (see break_request.h).
#pragma once

#include <cstdint>

namespace zelkor::platform {

void deliverKey(std::uint8_t code);
void deliverExtendedKey(std::uint8_t scanCode);
void clearKeyboardBuffer();
// The console's read of the oldest pending key; false when none is pending.
bool takeKey(std::uint8_t& code);
int pendingKeyCount();

}  // namespace zelkor::platform
