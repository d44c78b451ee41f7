// The speaker, the delay, the random numbers and the allocator's view of free memory.
#pragma once

#include <cstdint>

namespace zelkor::platform {

void startTone(int frequency);
void stopTone();
void delayMs(int milliseconds);
int randomBelow(int n);        // 0 <= r < n, the same sequence in every run
void resetRandom();            // a fresh machine's sequence
std::uint32_t largestFreeBlock();
void setHeapBudget(std::uint32_t bytes);  // tests only; a fresh machine has no budget

}  // namespace zelkor::platform
