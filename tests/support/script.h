// Scripts of keys and clicks for runs of the real program on the scripted host.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scripted/scripted_host.h"

namespace zelkor::test {

// Scan codes of the extended keys, as the PC keyboard sends them after a 0.
enum class Key : std::uint8_t {
    up = 72, down = 80, left = 75, right = 77, home = 71, end = 79, pageUp = 73, pageDown = 81,
    insert = 82, del = 83, f1 = 59, f10 = 68, f11 = 133, f12 = 134,
};

class Script {
public:
    // Each character is one key, typed at its own wait.
    Script& type(std::string_view keys);
    // Each UTF-8 character typed at its own wait, as a terminal delivers text with host names
    // (a character beyond code page 437 included); a byte that is not UTF-8 is typed as that
    // code page 437 key.
    Script& typeCharacters(std::string_view utf8);
    Script& lineOfCharacters(std::string_view utf8) { return typeCharacters(utf8).enter(); }
    // All the characters typed at once, at one wait (typed ahead).
    Script& typeAhead(std::string_view keys);
    Script& enter() { return type("\r"); }
    Script& escape() { return type("\x1b"); }
    Script& key(Key extended);
    Script& line(std::string_view text) { return type(text).enter(); }
    // A left (0) or right (1) click on a screen cell, 1-based.
    Script& click(int column, int row, int button = 0);
    Script& rightClick(int column, int row) { return click(column, row, 1); }
    Script& movePointer(int column, int row);
    // Screen memory as it stands at the next wait.
    Script& shot(std::string label);
    // Runs at the next wait, before the next input is delivered.
    Script& act(std::function<void()> action);
    // A break (the break key, or 128 + a signal) that arrives in the middle of the work after the
    // next wait: just after the nth file from there is taken in hand, or at the nth screen write.
    Script& breakWhileFileInHand(int nth, int status = 130);
    Script& breakAtScreenWrite(int nth, int status = 130);

    std::vector<platform::ScriptStep> steps;
};

}  // namespace zelkor::test
