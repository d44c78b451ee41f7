#include "platform/keyboard.h"

#include <cstddef>

#include "platform/console.h"

namespace zelkor::platform {

namespace {

// The PC keyboard buffer is small; a terminal can paste far more. Keys beyond this are dropped,
// as the PC dropped keys into a full buffer (with a beep, which nobody wants from a paste).
constexpr std::size_t kBufferSize = 4096;
std::uint8_t buffer[kBufferSize];
std::size_t head = 0;
std::size_t count = 0;

std::uint8_t emptyPolls = 0;  // PollKind bits polled empty since the last activity
// Empty polls still to pass without counting after input was found: a wait loop's remaining
// polls of the round that found a click, and the drain that follows it, take up to four.
constexpr int kPollsAfterInput = 4;
int quietPollsLeft = 0;

void push(std::uint8_t code) {
    if (count == kBufferSize) return;
    buffer[(head + count) % kBufferSize] = code;
    ++count;
}

}  // namespace

void deliverKey(std::uint8_t code) {
    noteActivity();
    if (code == 3) {
        // The break key ends the run wherever the program is, as Ctrl-Break did.
        writeText("^C");
        writeLineEnd();
        host().endProgram(130);
    }
    push(code);
}

void deliverExtendedKey(std::uint8_t scanCode) {
    noteActivity();
    if (count + 2 > kBufferSize) return;
    push(0);
    push(scanCode);
}

void clearKeyboardBuffer() {
    head = 0;
    count = 0;
    emptyPolls = 0;
    quietPollsLeft = 0;
}

int pendingKeyCount() { return static_cast<int>(count); }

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

// Reads without waiting; used by readKey and keyPressed.
bool takeKey(std::uint8_t& code) {
    if (count == 0) return false;
    code = buffer[head];
    head = (head + 1) % kBufferSize;
    --count;
    return true;
}

}  // namespace zelkor::platform
