#include "platform/machine/keyboard.h"

#include <cstddef>

#include "platform/base/cp437.h"
#include "platform/machine/break_request.h"
#include "platform/machine/idle_detector.h"

namespace zelkor::platform {

namespace {

// The PC keyboard buffer is small; a terminal can paste far more. Keys beyond this are dropped,
// as the PC dropped keys into a full buffer (with a beep, which nobody wants from a paste).
constexpr std::size_t kBufferSize = 4096;
std::uint8_t buffer[kBufferSize];
char32_t characters[kBufferSize];  // beside each key: its character, or 0 for its code's glyph
std::size_t head = 0;
std::size_t count = 0;
std::uint8_t lastCode = 0;
char32_t lastCharacter = 0;

void push(std::uint8_t code, char32_t character = 0) {
    if (count == kBufferSize) return;
    buffer[(head + count) % kBufferSize] = code;
    characters[(head + count) % kBufferSize] = character;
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

void deliverCharacter(char32_t character) {
    if (character < 0x80) {
        deliverKey(static_cast<std::uint8_t>(character));
        return;
    }
    noteActivity();
    std::uint8_t code = kCharacterKey;
    if (!unicodeToCp437(character, code) || code < 128) code = kCharacterKey;
    push(code, character);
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

char32_t lastKeyCharacter() {
    if (lastCharacter != 0) return lastCharacter;
    return lastCode < 128 ? lastCode : cp437ToUnicode(lastCode);
}

int pendingKeyCount() { return static_cast<int>(count); }

// Reads without waiting; used by readKey and keyPressed.
bool takeKey(std::uint8_t& code) {
    if (count == 0) return false;
    code = buffer[head];
    lastCode = code;
    lastCharacter = characters[head];
    head = (head + 1) % kBufferSize;
    --count;
    return true;
}

}  // namespace zelkor::platform
