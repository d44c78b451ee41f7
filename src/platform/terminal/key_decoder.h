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
// it cannot be shown (or, with typedCharacters, comes as the character itself). Mouse reports
// are xterm SGR reports (and the older X10 form, which a terminal without SGR sends instead); motion moves the pointer, a left or right press moves it
// and counts a press; other buttons and the wheel are ignored.
//
// The key sequences: the terminal's own, from its terminfo entry (handed in as data by the
// terminal host, see setTerminalKeys), come first; then the built-in xterm, rxvt and Linux
// console forms, so that a terminal whose entry is short or missing still works.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zelkor::platform {

struct InputEvent {
    enum class Kind : std::uint8_t {
        key,          // code: a code page 437 key code
        extendedKey,  // code: the scan code that follows the 0
        pointer,      // column, row: the pointer moved to this terminal cell (1-based)
        press,        // column, row, button (0 left, 1 right): a button went down there
        character,    // character: a typed character code page 437 lacks (typedCharacters only)
    };
    Kind kind = Kind::key;
    std::uint8_t code = 0;
    std::uint8_t button = 0;
    std::int16_t column = 0;
    std::int16_t row = 0;
    char32_t character = 0;

    friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

// Bytes of a sequence not yet complete. Longer sequences than this are garbage and dropped.
constexpr std::size_t kMaxPendingInput = 32;

// One key as the terminal's terminfo entry gives it: the bytes it sends and the key it is.
struct TerminalKey {
    std::string bytes;
    InputEvent event;  // a key or an extended key
};

// The longest terminal key sequence taken; longer ones are left to the built-in forms.
constexpr std::size_t kMaxTerminalKey = 16;

struct KeyDecoder {
    std::uint8_t pending[kMaxPendingInput] = {};
    std::size_t pendingCount = 0;
    bool discarding = false;  // skipping the rest of an over-long sequence, up to its final byte
    std::vector<TerminalKey> terminalKeys;
    // With host names typed text is Unicode: a character code page 437 lacks comes as a
    // character event instead of being dropped.
    bool typedCharacters = false;
};

// The terminal's own key sequences. Only sequences of 2 to kMaxTerminalKey bytes that start with
// ESC, or the 8-bit CSI or SS3, are taken: a single byte (a terminal whose Up sends Ctrl-K, whose
// Delete sends DEL) would take a key away from the keyboard.
void setTerminalKeys(KeyDecoder& decoder, const std::vector<TerminalKey>& keys);

// Decodes what can be decoded of the decoder's pending bytes followed by these; appends events.
void decodeInput(KeyDecoder& decoder, const std::uint8_t* bytes, std::size_t count,
                 std::vector<InputEvent>& events);

// The escape delay passed without another byte: what waits is taken as complete.
void flushPendingInput(KeyDecoder& decoder, std::vector<InputEvent>& events);

inline bool hasPendingInput(const KeyDecoder& decoder) { return decoder.pendingCount > 0; }

}  // namespace zelkor::platform
