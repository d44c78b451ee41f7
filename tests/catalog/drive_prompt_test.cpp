// The drive prompt inside the Drive Selection window: the letter line, picks by key and by
// click, and the check that the picked drive can be read.
#include <gtest/gtest.h>

#include <functional>

#include "catalog/drive_probe.h"
#include "input/mouse.h"
#include "platform/machine/console.h"
#include "screen/window_stack.h"
#include "support/fixture_tree.h"
#include "support/machine_fixture.h"
#include "support/program_run.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

using catalog::selectDrive;

// Drives A, C, D and J are mapped; D's directory is gone by the time it is picked, as an empty
// floppy drive would be.
struct PromptMachine {
    FixtureTree a, c, d, j;
    platform::MachineSetup setup(bool mouse) const {
        return machineWith(mouse, {{'A', a.root()}, {'C', c.root()}, {'D', d.root()}, {'J', j.root()}});
    }
    std::function<void()> emptyDriveD() const {
        return [this] { d.remove(""); };
    }
};

// Runs the prompt as the Drive Selection dialog does: in its window, the cursor at the top left
// of the interior, after the start-up's probe (and whatever happens to the drives after it).
std::int16_t runPrompt(const Script& script, const platform::MachineSetup& setup,
                       const std::function<void()>& afterStartUp = {}, ServiceRun* runOut = nullptr) {
    std::int16_t result = 99;
    ServiceRun run = onScriptedMachine(script, [&] {
        screen::windowStackStartup();
        screen::initWindowStack(7, 1);
        platform::clearConsoleWindow();
        input::mousePresent = input::mouseReset() ? 1 : 0;
        catalog::probeDrives();
        if (afterStartUp) afterStartUp();
        screen::openWindow(20, 10, 44, 22, 0, 7, 2, 2);
        result = selectDrive();
    }, setup);
    EXPECT_TRUE(run.completed) << run.stopReason;
    if (runOut != nullptr) *runOut = run;
    return result;
}

TEST(DrivePrompt, KeysPickValidReadableDrivesOnly) {
    struct KeyCase {
        const char* key;
        std::int16_t result;
    } cases[] = {
        {"C", 3}, {"c", 3}, {"A", 1}, {"j", 10},
        {"D", -1},                                // mapped, but its directory cannot be read
        {"B", -1}, {"E", -1},                     // letters without a drive
        {"K", -1}, {"5", -1}, {"\r", -1}, {"\x1b", -1}, {" ", -1},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "key code " << int(static_cast<unsigned char>(c.key[0])));
        PromptMachine drives;
        Script script;
        script.type(c.key);
        EXPECT_EQ(runPrompt(script, drives.setup(false), drives.emptyDriveD()), c.result);
    }
}

TEST(DrivePrompt, LetterLineShowsValidLettersInTheirColumns) {
    PromptMachine drives;
    Script script;
    script.shot("prompt").escape();
    ServiceRun run;
    runPrompt(script, drives.setup(false), {}, &run);
    ASSERT_EQ(run.shots.size(), 1u);
    const auto& s = run.shots[0].screen;
    EXPECT_TRUE(rowsMatch(s, {
        {11, {blanks(19, 0x17), {"║", 0x70}, {"Select Drive: ", 0x70}, blanks(9, 0x70), {"║", 0x70},
              blanks(1, 0x07), fill(0x17)}},
        {12, {blanks(19, 0x17), {"║", 0x70}, {"A   C D           J ", 0x70}, blanks(3, 0x70), {"║", 0x70},
              blanks(1, 0x07), fill(0x17)}},
    }));
    EXPECT_EQ(run.shots[0].cursorColumn, 1);
    EXPECT_EQ(run.shots[0].cursorRow, 3);
}

TEST(DrivePrompt, ClicksPickByColumnOnTheLetterLine) {
    struct ClickCase {
        int column, row, button;
        std::int16_t result;
    } cases[] = {
        {21, 12, 0, 1},   // on A
        {22, 12, 0, 1},   // the blank after A
        {23, 12, 0, -1},  // B: no drive
        {25, 12, 0, 3},   {26, 12, 0, 3},
        {27, 12, 0, -1},  // D: unreadable
        {39, 12, 0, 10},  // J, the last column the pointer may reach
        {60, 3, 0, 3},    // off the letter line: no pick, the next click (on C) picks
        {2, 20, 0, 3},
        {40, 12, 0, 3},   // beside J
        {33, 12, 1, 1},   // a right click anywhere counts as A
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "click at column " << c.column << " row " << c.row
                                        << " button " << c.button);
        PromptMachine drives;
        Script script;
        // Keys are not read while a mouse picks; the click on C counts only after a stray one.
        script.type("C").click(c.column, c.row, c.button).click(25, 12);
        EXPECT_EQ(runPrompt(script, drives.setup(true), drives.emptyDriveD()), c.result);
    }
}

TEST(DrivePrompt, RightClickGivesNothingWhenAIsNotADrive) {
    FixtureTree c;
    Script script;
    script.shot("picking").rightClick(25, 12);
    ServiceRun run;
    std::int16_t result = runPrompt(script, machineWith(true, {{'C', c.root()}}), {}, &run);
    EXPECT_EQ(result, -1);
    // While the pointer picks, a blue window hides the cursor in the bottom left corner.
    ASSERT_EQ(run.shots.size(), 1u);
    EXPECT_TRUE(rowsMatch(run.shots[0].screen, {{24, {blanks(3, 0x11), fill(0x17)}},
                                                {25, {blanks(3, 0x11), fill(0x17)}}}));
}

}  // namespace
}  // namespace zelkor::test
