// The idle detector: turns the program's polling into waiting.
//
// The program's wait loops poll; a poll that finds nothing answers at once, and a second empty
// poll of the same kind with no other activity between is a wait, handed to the host. Non-wait
// polls (draining the buffer, clearing press counters) therefore never swallow input that the
// host would have delivered later. Right after a poll found input, the program is still handling
// it (the rest of its wait loop, a drain of typed-ahead keys): the next few empty polls are
// never waits.
#pragma once

#include <cstdint>

#include "platform/machine/host.h"

namespace zelkor::platform {

enum class PollKind : std::uint8_t { key = 1, button0 = 2, button1 = 4 };

// Anything the program does besides polling; resets the idle detector.
void noteActivity();
// A poll or a read found input.
void noteInputFound();
// A poll found nothing. Returns true when the host was asked to wait (input may have arrived).
bool noteEmptyPoll(PollKind kind, Awaited what);
// A fresh machine's detector: nothing polled yet.
void resetIdleDetector();

}  // namespace zelkor::platform
