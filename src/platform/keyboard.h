// The keyboard buffer and the idle detector that turns the program's polling into waiting.
//
// Hosts put keys into the buffer with deliverKey, as the PC keyboard would: a printable key as
// its code page 437 code, an extended key as 0 followed by its scan code. Code 3 (Ctrl-C) is the
// break key: the console writes "^C" and a line end and the run ends with status 130.
//
// The program's wait loops poll; a poll that finds nothing answers at once, and a second empty
// poll of the same kind with no other activity between is a wait, handed to the host. Non-wait
// polls (draining the buffer, clearing press counters) therefore never swallow input that the
// host would have delivered later. Right after a poll found input, the program is still handling
// it (the rest of its wait loop, a drain of typed-ahead keys): the next few empty polls are
// never waits.
#pragma once

#include <cstdint>

#include "platform/host.h"

namespace zelkor::platform {

void deliverKey(std::uint8_t code);
void deliverExtendedKey(std::uint8_t scanCode);
void clearKeyboardBuffer();
// The console's read of the oldest pending key; false when none is pending.
bool takeKey(std::uint8_t& code);
int pendingKeyCount();

enum class PollKind : std::uint8_t { key = 1, button0 = 2, button1 = 4 };

// Anything the program does besides polling; resets the idle detector.
void noteActivity();
// A poll or a read found input.
void noteInputFound();
// A poll found nothing. Returns true when the host was asked to wait (input may have arrived).
bool noteEmptyPoll(PollKind kind, Awaited what);

}  // namespace zelkor::platform
