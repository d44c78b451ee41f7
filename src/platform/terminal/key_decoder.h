// Terminal input bytes to the PC's keys and the mouse driver's reports.
//
// The decoder is pure: bytes go in as they arrive, in pieces of any size, and whole input events
// come out. A sequence cut off at the end of a piece waits in the decoder for the rest. Only the
// caller knows time: when no further byte came within the escape delay it calls
// flushPendingInput, and what waits is then taken as typed (a lone Escape, Alt+O, ...) or, for a
// sequence torn off in the middle, dropped.
//
// Keys come out as the PC keyboard gives them: code page 437 codes, an extended key as its scan
// code (delivered as 0 and the scan code). Typed UTF-8 is mapped to code page 437 and dropped when
// it cannot be shown. Mouse reports are xterm SGR reports (and the older X10 form, which a
// terminal without SGR sends instead); motion moves the pointer, a left or right press moves it
// and counts a press; other buttons and the wheel are ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelkor::platform {

struct InputEvent {
    enum class Kind : std::uint8_t {
        key,          // code: a code page 437 key code
        extendedKey,  // code: the scan code that follows the 0
        pointer,      // column, row: the pointer moved to this terminal cell (1-based)
        press,        // column, row, button (0 left, 1 right): a button went down there
    };
    Kind kind = Kind::key;
    std::uint8_t code = 0;
    std::uint8_t button = 0;
    std::int16_t column = 0;
    std::int16_t row = 0;

    friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

// Bytes of a sequence not yet complete. Longer sequences than this are garbage and dropped.
constexpr std::size_t kMaxPendingInput = 32;

struct KeyDecoder {
    std::uint8_t pending[kMaxPendingInput] = {};
    std::size_t pendingCount = 0;
    bool discarding = false;  // skipping the rest of an over-long sequence, up to its final byte
};

// Decodes what can be decoded of the decoder's pending bytes followed by these; appends events.
void decodeInput(KeyDecoder& decoder, const std::uint8_t* bytes, std::size_t count,
                 std::vector<InputEvent>& events);

// The escape delay passed without another byte: what waits is taken as complete.
void flushPendingInput(KeyDecoder& decoder, std::vector<InputEvent>& events);

inline bool hasPendingInput(const KeyDecoder& decoder) { return decoder.pendingCount > 0; }

}  // namespace zelkor::platform
