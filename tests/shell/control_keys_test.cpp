// Extended keys (0 and a scan code), control keys, code 255 and a lone 0 at every prompt read
// from the keyboard: a 0 names no item and ends a menu or dialog that asks for a choice, its scan
// code is then read as a character by whoever reads next, a line takes no control key; nothing
// crashes or hangs, no file changes, and Enter pressed a few times brings back the menu bar, from
// which the program ends normally.
#include <gtest/gtest.h>

#include "shell/program_waits.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

struct OddKey {
    const char* name;
    std::vector<std::uint8_t> codes;  // delivered at one wait; 0 and a code is an extended key
};

std::vector<OddKey> oddKeys() {
    std::vector<OddKey> keys = {
        {"Up", {0, 72}}, {"Down", {0, 80}}, {"Left", {0, 75}}, {"Right", {0, 77}}, {"Home", {0, 71}},
        {"End", {0, 79}}, {"PgUp", {0, 73}}, {"PgDn", {0, 81}}, {"Insert", {0, 82}}, {"Delete", {0, 83}},
        {"F1", {0, 59}}, {"F10", {0, 68}}, {"F11", {0, 133}}, {"F12", {0, 134}}, {"Alt-X", {0, 45}},
        {"Alt-N", {0, 49}}, {"Escape", {27}}, {"code 28", {28}}, {"code 31", {31}}, {"code 127", {127}},
        {"code 255", {255}}, {"a lone 0", {0}},
    };
    for (std::uint8_t c = 1; c <= 26; ++c) {
        if (c == 3) continue;  // the break key, tried at every wait by itself
        keys.push_back({c == 8 ? "Backspace" : c == 9 ? "Tab" : c == 13 ? "Enter" : "Ctrl letter", {c}});
    }
    return keys;
}

Script& deliver(Script& script, const OddKey& key) {
    platform::ScriptStep step;
    step.keys = key.codes;
    script.steps.push_back(std::move(step));
    return script;
}

std::vector<ProgramWait> keyboardWaits() {
    std::vector<ProgramWait> waits;
    for (const ProgramWait& wait : programWaits()) {
        if (wait.input == Input::keys) waits.push_back(wait);
    }
    return waits;
}

class OddKeys : public ::testing::TestWithParam<ProgramWait> {};

TEST_P(OddKeys, AreTakenCalmlyAndEnterBringsBackTheBar) {
    const ProgramWait& wait = GetParam();
    for (const OddKey& key : oddKeys()) {
        SCOPED_TRACE(std::string(key.name) + " code " + std::to_string(key.codes.back()));
        WaitsMachine machine;
        const std::vector<std::string> before = machine.wholeTrees();
        Script script;
        wait.reach(script);
        deliver(script, key);
        for (int i = 0; i < 12; ++i) script.enter();
        exitFromMenuBar(script);
        RunResult run = runProgram(script, machine.setup(false));

        EXPECT_TRUE(run.finished) << run.stopReason;
        EXPECT_EQ(run.status, 0);
        if (wait.name == "output file name" && key.codes == std::vector<std::uint8_t>{255}) {
            // Code 255 is a character: the one-character name is taken as typed, in the root of C.
            EXPECT_TRUE(machine.c.exists("\xff"));
            machine.c.remove("\xff");
        }
        EXPECT_EQ(machine.wholeTrees(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(AtEveryPrompt, OddKeys, ::testing::ValuesIn(keyboardWaits()),
                         [](const auto& param) { return waitTestName(param.param); });

// What the 0 and the scan code do, where the result shows.
struct KeyEffect {
    const char* wait;
    std::vector<std::uint8_t> codes;
    const char* then;      // typed afterwards, one key per wait
    const char* shows;     // on the screen at the next wait
    const char* hides;     // no longer on the screen
};

TEST(ExtendedKeys, TheZeroEndsAChoiceAndTheScanCodeIsTheNextKey) {
    const KeyEffect effects[] = {
        // Up's scan code 72 is the H of Help, Delete's 83 the S of Search.
        {"menu bar", {0, 72}, "", "bout...", ""},
        {"Files menu", {0, 72}, "", "bout...", "Select drive"},
        {"Search menu", {0, 83}, "", "irst letters", ""},  // closed by the 0, opened again by the S
        {"Help menu", {0, 72}, "", "bout...", ""},
        // No to Exit; the S then picks Select drive in the Files menu.
        {"Exit question", {0, 83}, "", "Select Drive:", "Are you sure"},
        // Shift-F6 (scan code 89, the Y) is no yes: the press any key that follows discards it.
        {"delete question", {0, 89}, "", "press any key", ""},
        // The 0 ends the pick; the H closes the Lists menu.
        {"display pick", {0, 72}, "", "Files     Search", "isplay"},
        // Insert (scan code 82, the R) is no revise; the pick after the list's only page reads
        // the R, which is no list, and the dialog ends.
        {"revise question", {0, 82}, "", "isplay", "Enter list to display"},
        // A lone 0 names nothing; the next key is read as itself.
        {"menu bar", {0}, "F", "Select drive", ""},
        {"Files menu", {0}, "", "Files     Search", "Select drive"},
        {"tag pick", {255}, "", "isplay", "List to (un)tag:"},
        {"drive letter", {0, 46}, "", "Files     Search", "Select Drive:"},  // Alt-C: no drive
    };
    for (const KeyEffect& effect : effects) {
        SCOPED_TRACE(std::string(effect.wait) + " code " + std::to_string(effect.codes.back()));
        WaitsMachine machine;
        const std::vector<std::string> before = machine.wholeTrees();
        Script script;
        programWait(effect.wait).reach(script);
        deliver(script, {"", effect.codes}).type(effect.then).shot("after");
        RunResult run = runProgram(script, machine.setup(false));
        const auto& after = run.shot("after");
        EXPECT_TRUE(screenShows(after, effect.shows)) << describeScreen(after);
        if (*effect.hides != '\0') {
            EXPECT_FALSE(screenShows(after, effect.hides)) << describeScreen(after);
        }
        EXPECT_EQ(machine.wholeTrees(), before);
    }
}

}  // namespace
}  // namespace zelkor::test
