#include "platform/machine/keyboard.h"

#include <cstddef>

#include "platform/machine/break_request.h"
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
        breakArrived(130);  // the break key is never a key in the buffer
        return;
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
