// The break key (Ctrl-C, code 3) at every kind of wait of the program: the run ends there with
// status 130, whatever was open, and nothing on the drives has changed. (The "^C" it writes goes
// to the current window, where a one-row window scrolls it away at once.)
#include <gtest/gtest.h>

#include "shell/program_waits.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

class BreakKey : public ::testing::TestWithParam<ProgramWait> {};

TEST_P(BreakKey, EndsTheRunWithStatus130AndTouchesNothing) {
    const ProgramWait& wait = GetParam();
    WaitsMachine machine;
    const std::vector<std::string> before = machine.wholeTrees();
    Script script;
    wait.reach(script);
    script.shot("waiting").type("\x03");
    exitFromMenuBar(script);  // never reached
    RunResult run = runProgram(script, machine.setup(wait.input == Input::mouse));

    EXPECT_TRUE(screenShows(run.shot("waiting"), wait.shows)) << describeScreen(run.shot("waiting"));
    EXPECT_FALSE(run.finished);
    EXPECT_EQ(run.status, 130) << run.stopReason;
    EXPECT_EQ(machine.wholeTrees(), before);
}

INSTANTIATE_TEST_SUITE_P(AtEveryWait, BreakKey, ::testing::ValuesIn(programWaits()),
                         [](const auto& param) { return waitTestName(param.param); });

// Typed ahead among other keys it ends the run at once: the keys before it are not acted on.
TEST(BreakKeyTypedAhead, EndsTheRunBeforeTheKeysAroundItAreRead) {
    WaitsMachine machine;
    const std::vector<std::string> before = machine.wholeTrees();
    Script script;
    script.type(" ").typeAhead("FSC\x03 SFTMP\r");
    RunResult run = runProgram(script, machine.setup(false));
    EXPECT_EQ(run.status, 130) << run.stopReason;
    EXPECT_FALSE(screenShows(run.finalScreen, "Select drive"));
    EXPECT_EQ(machine.wholeTrees(), before);
}

}  // namespace
}  // namespace zelkor::test
