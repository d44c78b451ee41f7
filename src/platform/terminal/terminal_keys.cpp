/*
 * Asks terminfo for the byte string behind each name in a fixed table and pairs it with the PC key
 * event listed there. The host passes the resulting list to its key decoder once the presenter is
 * open, since tigetstr answers for the terminal curses currently has set.
 */
#include "platform/terminal/terminal_keys.h"

// Both macros must precede curses.h, which reads them as it is included.
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>

namespace zelkor::platform {

namespace {

using Kind = InputEvent::Kind;

struct Capability {
    const char* name;
    InputEvent event;
};

constexpr InputEvent extended(std::uint8_t scanCode) { return InputEvent{Kind::extendedKey, scanCode}; }
constexpr InputEvent key(std::uint8_t code) { return InputEvent{Kind::key, code}; }

// Each capability and the PC key it is. The keypad's corners are Home, PgUp, End and PgDn, as
// on the PC's keypad without Num Lock.
const Capability kCapabilities[] = {
    {"kcuu1", extended(72)}, {"kcud1", extended(80)}, {"kcub1", extended(75)}, {"kcuf1", extended(77)},
    {"khome", extended(71)}, {"kend", extended(79)},  {"kpp", extended(73)},   {"knp", extended(81)},
    {"kich1", extended(82)}, {"kdch1", extended(83)}, {"kcbt", extended(15)},
    {"ka1", extended(71)},   {"ka3", extended(73)},   {"kc1", extended(79)},   {"kc3", extended(81)},
    {"kf1", extended(59)},   {"kf2", extended(60)},   {"kf3", extended(61)},   {"kf4", extended(62)},
    {"kf5", extended(63)},   {"kf6", extended(64)},   {"kf7", extended(65)},   {"kf8", extended(66)},
    {"kf9", extended(67)},   {"kf10", extended(68)},  {"kf11", extended(133)}, {"kf12", extended(134)},
    {"kent", key(13)},       {"kbs", key(8)},
};

}  // namespace

std::vector<TerminalKey> terminfoKeys() {
    std::vector<TerminalKey> keys;
    for (const Capability& capability : kCapabilities) {
        const char* bytes = tigetstr(capability.name);
        // tigetstr gives null for an absent capability and (char*)-1 for a name that is not a
        // string capability, so -1 must be ruled out before the bytes are read.
        if (bytes == nullptr || bytes == reinterpret_cast<const char*>(-1) || *bytes == '\0') continue;
        // Nothing is merged: khome and ka1 each add an entry for scan code 71, even when their
        // bytes are equal.
        keys.push_back(TerminalKey{bytes, capability.event});
    }
    return keys;
}

}  // namespace zelkor::platform
