#include "platform/machine/keyboard.h"

#include <cstddef>

#include "platform/machine/console.h"
#include "platform/machine/host.h"
#include "platform/machine/idle_detector.h"

namespace zelkor::platform {

namespace {

// The PC keyboard buffer is small; a terminal can paste far more. Keys beyond this are dropped,
// as the PC dropped keys into a full buffer (with a beep, which nobody wants from a paste).
constexpr std::size_t kBufferSize = 4096;
std::uint8_t buffer[kBufferSize];
std::size_t head = 0;
std::size_t count = 0;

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
    resetIdleDetector();
}

int pendingKeyCount() { return static_cast<int>(count); }

// Reads without waiting; used by readKey and keyPressed.
bool takeKey(std::uint8_t& code) {
    if (count == 0) return false;
    code = buffer[head];
    head = (head + 1) % kBufferSize;
    --count;
    return true;
}

}  // namespace zelkor::platform
