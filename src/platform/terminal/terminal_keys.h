// The terminal's key capabilities from its terminfo entry, as data for the key decoder: the
// cursor and editing keys, F1 to F12, back tab, the keypad's corners and Enter, Backspace.
#pragma once

#include <vector>

#include "platform/terminal/key_decoder.h"

namespace zelkor::platform {

// Needs the presenter open (terminfo is read for the terminal it opened). Capabilities the
// entry lacks are left out.
std::vector<TerminalKey> terminfoKeys();

}  // namespace zelkor::platform
