#include "platform/machine/idle_detector.h"

namespace zelkor::platform {

namespace {

std::uint8_t emptyPolls = 0;  // PollKind bits polled empty since the last activity
// Empty polls still to pass without counting after input was found: a wait loop's remaining
// polls of the round that found a click, and the drain that follows it, take up to four.
constexpr int kPollsAfterInput = 4;
int quietPollsLeft = 0;

}  // namespace

void noteActivity() { emptyPolls = 0; }

void noteInputFound() {
    emptyPolls = 0;
    quietPollsLeft = kPollsAfterInput;
}

bool noteEmptyPoll(PollKind kind, Awaited what) {
    if (quietPollsLeft > 0) {
        --quietPollsLeft;
        return false;
    }
    auto bit = static_cast<std::uint8_t>(kind);
    if ((emptyPolls & bit) == 0) {
        emptyPolls = static_cast<std::uint8_t>(emptyPolls | bit);
        return false;
    }
    // The same poll came round again with nothing else done: the program is waiting.
    host().waitForInput(what);
    return true;
}

void resetIdleDetector() {
    emptyPolls = 0;
    quietPollsLeft = 0;
}

}  // namespace zelkor::platform
