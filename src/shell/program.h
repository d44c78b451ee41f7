// The program's entry and its outermost loop.
#pragma once

#include <cstdint>

namespace zelkor::shell {

// Set only by the Files menu from the Exit confirmation's answer; ends the menu bar loop.
extern std::uint8_t quitRequested;

// Start-up, splash, menu bar loop, closing screen. Returns the exit code, 0.
int runZelkor();

void menuBar();

}  // namespace zelkor::shell
