// Speaker, delay, random numbers and the allocator's free-memory answer.
#include <cstdint>

#include "platform/machine/host.h"
#include "platform/machine/idle_detector.h"
#include "platform/machine/machine_services.h"

namespace zelkor::platform {

namespace {
std::uint64_t randomState = 0;
std::uint32_t heapBudget = UINT32_MAX;
constexpr std::uint64_t kRandomSeed = 0x2545F4914F6CDD1DULL;
}  // namespace

void startTone(int /*frequency*/) {
    noteActivity();
    host().bell();
}

void stopTone() {}

void delayMs(int milliseconds) {
    noteActivity();
    host().pause(milliseconds);
}

void resetRandom() { randomState = kRandomSeed; }

// splitmix64, drawn with rejection so that every value below n is equally likely.
int randomBelow(int n) {
    if (n <= 1) return 0;
    if (randomState == 0) resetRandom();
    auto limit = static_cast<std::uint32_t>(n);
    std::uint32_t bound = UINT32_MAX - UINT32_MAX % limit;
    while (true) {
        std::uint64_t z = (randomState += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        auto r = static_cast<std::uint32_t>(z >> 32);
        if (r < bound) return static_cast<int>(r % limit);
    }
}

std::uint32_t largestFreeBlock() { return heapBudget; }
void setHeapBudget(std::uint32_t bytes) { heapBudget = bytes; }

}  // namespace zelkor::platform
