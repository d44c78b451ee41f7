/*
 * Captures the screen before any key is sent and checks the splash window's frame, title and
 * shadow against the blue around it.
 */
#include <gtest/gtest.h>

#include "support/program_run.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

TEST(Splash, ShowsFramedWindowWithShadowOverBlueScreen) {
    Script script;
    script.shot("splash");
    RunResult run = runProgram(script, machineWith(false));
    const auto& s = run.shot("splash");
    // The frame covers columns 25 to 58 and its shadow falls to the left, so the row below has
    // dark cells in columns 24 to 57.
    EXPECT_TRUE(rowsMatch(s, {
        {9, {fill(0x17)}},
        {10, {blanks(24, 0x17), {"┌", 0x71}, repeated("─", 11, 0x71), {"Zelkor v2.0", 0x79},
              repeated("─", 10, 0x71), {"┐", 0x71}, fill(0x17)}},
        {11, {blanks(23, 0x17), blanks(1, 0x07), {"│", 0x71}, blanks(32, 0x71), {"│", 0x71}, fill(0x17)}},
        {12, {blanks(23, 0x17), blanks(1, 0x07), {"│", 0x71}, {"          The EZ to use ", 0x7F},
              blanks(8, 0x71), {"│", 0x71}, fill(0x17)}},
        {17, {blanks(23, 0x17), blanks(34, 0x07), fill(0x17)}},
    }));
}

}  // namespace
}  // namespace zelkor::test
