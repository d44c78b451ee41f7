/*
 * Plays keys and mouse clicks into the Delete Mode dialog and checks what it draws and, in two of
 * the tests, the mode value behind it. A script is put together first and does nothing until
 * runProgram plays it; named shots and recorded modes are filled in during that run and checked
 * after it. The stored mode is 1 for Secure and 0 for Normal.
 */
#include <gtest/gtest.h>

#include "catalog/records.h"
#include "support/program_run.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

// The Delete Mode window over the Files menu, with the marker in front of the given mode.
::testing::AssertionResult showsDeleteMode(const platform::ScreenImage& s, bool secure) {
    const char* secureMark = secure ? "►" : " ";
    const char* normalMark = secure ? " " : "►";
    return rowsMatch(s, {
        {10, {{"╚═════════════════╝", 0x71}, blanks(1, 0x07), {"┌Delete Mode┐", 0x74}, fill(0x17)}},
        {11, {blanks(1, 0x17), blanks(19, 0x07), {"│", 0x74}, {secureMark, 0xF0}, {"  S", 0x70},
              {"ecure", 0x74}, blanks(2, 0x74), {"│", 0x74}, fill(0x17)}},
        {12, {blanks(20, 0x17), {"│", 0x74}, {normalMark, 0xF0}, {"  N", 0x70}, {"ormal", 0x74},
              blanks(2, 0x74), {"│", 0x74}, fill(0x17)}},
        {13, {blanks(20, 0x17), {"└───────────┘", 0x74}, fill(0x17)}},
        {24, {blanks(77, 0x17), blanks(3, 0x11)}},
    });
}

// The mode is read when the run reaches this step, not when the script is built, so the variable
// is held by reference and must outlive runProgram. Returning the script lets the next keys be
// chained on.
Script& recordMode(Script& script, std::uint8_t& mode) {
    return script.act([&mode] { mode = catalog::secureMode; });
}

TEST(DeleteMode, SAndNMoveTheMarkerAndKeepTheDialogOpenOtherKeysClose) {
    // 9 is neither mode, so a recording step that never ran fails the checks below.
    std::uint8_t afterS = 9, afterN = 9, afterEscape = 9;
    Script script;
    script.type("FM").shot("start").type("s").shot("secure");
    recordMode(script, afterS).type("N").shot("normal");
    // S is chosen again before Escape, so a 1 afterwards shows that closing did not fall back to
    // the 0 just recorded.
    recordMode(script, afterN).type("S").escape().shot("closed");
    recordMode(script, afterEscape).type("EY ");  // Exit from the Files menu, still open
    RunResult run = runProgram(script, machineWith(false));
    EXPECT_TRUE(run.finished) << run.stopReason;
    EXPECT_TRUE(showsDeleteMode(run.shot("start"), false));
    EXPECT_TRUE(showsDeleteMode(run.shot("secure"), true));
    EXPECT_TRUE(showsDeleteMode(run.shot("normal"), false));
    EXPECT_EQ(afterS, 1);
    EXPECT_EQ(afterN, 0);
    EXPECT_EQ(afterEscape, 1);  // Escape changes nothing
    // The dialog is gone and the Files menu is still open.
    EXPECT_TRUE(rowsMatch(run.shot("closed"), {
        {10, {{"╚═════════════════╝", 0x71}, blanks(1, 0x07), fill(0x17)}},
        {11, {blanks(1, 0x17), blanks(19, 0x07), fill(0x17)}},
        {12, {fill(0x17)}},
    }));
    EXPECT_TRUE(textAt(run.shot("closed"), 8, 4, "Files"));
}

TEST(DeleteMode, TheModeStaysForTheRunAndShowsWhenTheDialogOpensAgain) {
    Script script;
    // x closes only the dialog; M alone then opens it again from the Files menu.
    script.type("FMS").type("x").type("M").shot("again").escape();
    RunResult run = runProgram(script, machineWith(false));
    EXPECT_TRUE(showsDeleteMode(run.shot("again"), true));
}

TEST(DeleteMode, ClicksOnTheTwoLinesChooseFrameRowsAndRightClicksClose) {
    std::uint8_t afterSecure = 9, afterFrame = 9, afterRight = 9;
    Script script;
    // Clicks give column, then row: 28, 11 lands in the word Secure, inside the frame at columns
    // 21 and 33.
    script.click(40, 12).click(4, 2).click(5, 6).shot("start")  // Files, Delete Mode
        .click(28, 11).shot("secure");
    recordMode(script, afterSecure).click(28, 10).shot("frame closed");  // the top frame row
    // Normal is chosen first, so a right click that wrongly picked Secure would record 1.
    recordMode(script, afterFrame).click(5, 6).click(28, 12).shot("normal")
        .rightClick(28, 11).shot("right closed");
    recordMode(script, afterRight);
    RunResult run = runProgram(script, machineWith(true));
    EXPECT_TRUE(showsDeleteMode(run.shot("start"), false));
    EXPECT_TRUE(showsDeleteMode(run.shot("secure"), true));
    EXPECT_EQ(afterSecure, 1);
    EXPECT_FALSE(textAt(run.shot("frame closed"), 22, 10, "Delete Mode"));
    EXPECT_EQ(afterFrame, 1);
    EXPECT_TRUE(showsDeleteMode(run.shot("normal"), false));
    EXPECT_FALSE(textAt(run.shot("right closed"), 22, 10, "Delete Mode"));
    EXPECT_EQ(afterRight, 0);  // the right click on the Secure line chose nothing
}

}  // namespace
}  // namespace zelkor::test
