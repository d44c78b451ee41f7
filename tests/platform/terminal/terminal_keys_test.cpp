// The key sequences read from terminfo for the terminal in use, and what the decoder makes of
// them: terminals whose keys the built-in forms do not know.
#include "platform/terminal/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/terminal_capture.h"

namespace zelkor::test {
namespace {

using platform::InputEvent;

InputEvent X(int scanCode) { return InputEvent{InputEvent::Kind::extendedKey, static_cast<std::uint8_t>(scanCode)}; }

std::vector<InputEvent> decodeOn(const std::vector<platform::TerminalKey>& keys, const std::string& bytes) {
    platform::KeyDecoder decoder;
    platform::setTerminalKeys(decoder, keys);
    std::vector<InputEvent> events;
    platform::decodeInput(decoder, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), events);
    platform::flushPendingInput(decoder, events);
    return events;
}

struct TerminalCase {
    const char* type;
    std::string typed;                 // keys as that terminal sends them
    std::vector<InputEvent> expected;  // as the PC's keyboard gives them
};

TEST(TerminfoKeys, KeysOfOtherTerminalsAreUnderstood) {
    const TerminalCase cases[] = {
        // vt52: Up, Down, Left, Right, PF1-PF3 (F1-F3), not Alt+A, Alt+P.
        {"vt52", "\x1b" "A\x1b" "B\x1b" "D\x1b" "C\x1bP\x1bQ\x1bR", {X(72), X(80), X(75), X(77), X(59), X(60), X(61)}},
        // The Sun console: F1, F2, F12, Home, End, PgUp.
        {"sun", "\x1b[224z\x1b[225z\x1b[235z\x1b[214z\x1b[220z\x1b[216z", {X(59), X(60), X(134), X(71), X(79), X(73)}},
        // cons25: F1 and F12, which the built-in forms take for a mouse report and nothing.
        {"cons25", "\x1b[M\x1b[X", {X(59), X(134)}},
        // xterm's application-mode cursor keys and its F1 and Delete, built in as well.
        {"xterm-256color", "\x1bOA\x1bOP\x1b[3~", {X(72), X(59), X(83)}},
    };
    for (const TerminalCase& c : cases) {
        SCOPED_TRACE(c.type);
        TerminalCapture terminal(c.type);
        ASSERT_TRUE(terminal.opened()) << terminal.error();
        std::vector<platform::TerminalKey> keys = platform::terminfoKeys();
        EXPECT_GE(keys.size(), 4u);
        EXPECT_EQ(decodeOn(keys, c.typed), c.expected);
    }
}

TEST(TerminfoKeys, TheEntrysCapabilitiesAreReadAsTheyStand) {
    TerminalCapture terminal("vt52");
    ASSERT_TRUE(terminal.opened()) << terminal.error();
    std::vector<platform::TerminalKey> keys = platform::terminfoKeys();
    auto has = [&](const std::string& bytes, const InputEvent& event) {
        for (const auto& key : keys) {
            if (key.bytes == bytes && key.event == event) return true;
        }
        return false;
    };
    EXPECT_TRUE(has("\x1b" "A", X(72)));
    EXPECT_TRUE(has("\x1bP", X(59)));
    EXPECT_TRUE(has("\b", InputEvent{InputEvent::Kind::key, 8}));  // kbs, a byte the decoder leaves alone
}

}  // namespace
}  // namespace zelkor::test
