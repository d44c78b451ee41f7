// The idle detector: turns the program's polling into waiting, whatever the shape of its loops.
//
// The program waits for input in loops of polls (a key pending? a button pressed?). The rule:
// - A poll that comes round again, with nothing else done since it last found nothing, is a
//   wait: the host shows the screen and waits a little for input (terminal), or delivers the
//   next input of its script (scripted host). So an idle loop sleeps and sees input at once.
// - Every other poll that finds nothing answers at once. A poll made once (the drain of
//   typed-ahead keys, the clearing of press counts) never waits, so it never takes in input
//   that belongs to a later reader.
// - Anything else the program does (the screen, the pointer, the speaker, a delay, a key read
//   or delivered) starts the watch afresh.
// - Input found ends the loop that found it, but the loop may still finish its round: the polls
//   after the find, each kind once, are that round's rest and never wait. The first kind polled
//   a second time starts the watch afresh from that poll.
#pragma once

#include <cstdint>

#include "platform/machine/host.h"

namespace zelkor::platform {

enum class PollKind : std::uint8_t { key = 1, button0 = 2, button1 = 4 };

// One poll of the machine: takes in what has arrived and asks hasInput; when the poll is a wait
// (above), waits for input first and asks again. Returns the last answer.
bool pollForInput(PollKind kind, Awaited what, bool (*hasInput)());

// Anything the program does besides polling.
void noteActivity();

// A fresh machine's detector: nothing polled yet.
void resetIdleDetector();

}  // namespace zelkor::platform
