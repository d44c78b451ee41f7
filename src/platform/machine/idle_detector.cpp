#include "platform/machine/idle_detector.h"

#include "platform/machine/break_request.h"

namespace zelkor::platform {

namespace {

std::uint8_t polledEmpty = 0;    // PollKind bits that found nothing since the watch began
bool finishingRound = false;     // input was found; the polls of the rest of its round follow
std::uint8_t polledInRound = 0;  // PollKind bits polled since the find (the found one included)

std::uint8_t bit(PollKind kind) { return static_cast<std::uint8_t>(kind); }

// A poll found nothing: true when it is a wait.
bool isWait(PollKind kind) {
    if (finishingRound) {
        if ((polledInRound & bit(kind)) == 0) {
            polledInRound = static_cast<std::uint8_t>(polledInRound | bit(kind));
            return false;
        }
        finishingRound = false;  // a kind came round again: the round is over
        polledEmpty = bit(kind);
        return false;
    }
    if ((polledEmpty & bit(kind)) != 0) return true;
    polledEmpty = static_cast<std::uint8_t>(polledEmpty | bit(kind));
    return false;
}

void inputFound(PollKind kind) {
    polledEmpty = 0;
    finishingRound = true;
    polledInRound = bit(kind);
}

}  // namespace

bool pollForInput(PollKind kind, Awaited what, bool (*hasInput)()) {
    inputAwaited();
    host().takeInput();
    bool found = hasInput();
    if (!found && isWait(kind)) {
        host().waitForInput(what);
        host().takeInput();
        found = hasInput();
    }
    if (found) inputFound(kind);
    return found;
}

void noteActivity() {
    polledEmpty = 0;
    finishingRound = false;
}

void resetIdleDetector() {
    noteActivity();
    polledInRound = 0;
}

}  // namespace zelkor::platform
