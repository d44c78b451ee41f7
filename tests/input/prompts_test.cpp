#include <gtest/gtest.h>

#include "input/mouse.h"
#include "input/prompts.h"
#include "input/text_helpers.h"
#include "platform/machine/console.h"
#include "platform/machine/keyboard.h"
#include "support/machine_fixture.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

using namespace zelkor::input;

platform::MachineSetup withMouse() {
    platform::MachineSetup setup;
    setup.mouse = true;
    return setup;
}

TEST(PointerPick, ColumnModeGivesClickedColumnMinusOffsetAndZeroForTheRightButton) {
    Script script;
    script.click(6, 2).rightClick(30, 2).click(1, 2);
    onScriptedMachine(script, [] {
        mousePresent = mouseReset() ? 1 : 0;
        std::int16_t row = 2, column = 2;
        EXPECT_EQ(pointerPick(kColumnMode, row, column, 1), 5);
        EXPECT_EQ(column, 6);
        EXPECT_EQ(pointerPick(kColumnMode, row, column, 1), 0);
        EXPECT_EQ(column, 30);  // the right button's press cell
        EXPECT_EQ(pointerPick(kColumnMode, row, column, 1), 0);  // column 1 looks like a right click
    }, withMouse());
}

TEST(PointerPick, RowModeAndKeysStayPendingForTheCaller) {
    Script script;
    script.type("x").click(10, 7);
    onScriptedMachine(script, [] {
        mouseReset();
        std::int16_t row = 4, column = 1;
        EXPECT_EQ(pointerPick(kRowMode, row, column, 4), 3);
        EXPECT_EQ(row, 7);
        EXPECT_TRUE(platform::keyPressed());
        EXPECT_EQ(platform::readKey(), 'x');
    }, withMouse());
}

TEST(PointerPick, ClicksMadeBeforeThePickDoNotCount) {
    Script script;
    script.click(5, 5).act([] {}).click(9, 9);
    onScriptedMachine(script, [] {
        mouseReset();
        // The first click arrives while the program polls for a key and is left unread.
        EXPECT_FALSE(platform::keyPressed());
        EXPECT_FALSE(platform::keyPressed());
        std::int16_t row = 1, column = 1;
        EXPECT_EQ(pointerPick(kRowMode, row, column, 0), 9);
    }, withMouse());
}

// On a terminal the pointer jumps to the click: a left click outside the ranges is no pick (it
// is never taken for the nearest choice), though the pointer moves as near to it as it may. A
// right click counts anywhere.
TEST(PointerPick, ALeftClickOutsideTheRangesIsNoPick) {
    Script script;
    script.click(60, 20).click(1, 2).click(37, 2).click(20, 1).click(20, 3).shot("after strays")
        .click(36, 2).rightClick(70, 20);
    ServiceRun run = onScriptedMachine(script, [] {
        mouseReset();
        mouseLimitX(36, 2);
        mouseLimitY(2, 2);
        std::int16_t row = 2, column = 2;
        EXPECT_EQ(pointerPick(kColumnMode, row, column, 1), 35);
        EXPECT_EQ(column, 36);
        EXPECT_EQ(pointerPick(kColumnMode, row, column, 1), 0);
        EXPECT_EQ(column, 36);  // the right press's cell: where the pointer stopped at the edge
    }, withMouse());
    EXPECT_TRUE(run.completed) << run.stopReason;
}

// "press any key" takes a left click anywhere, inside the ranges of the last pick or not.
TEST(PressAnyKey, TakesALeftClickOutsideTheRanges) {
    Script script;
    script.click(70, 20).type("k");
    ServiceRun run = onScriptedMachine(script, [] {
        mousePresent = mouseReset() ? 1 : 0;
        mouseLimitX(19, 1);
        mouseLimitY(4, 10);
        pressAnyKey(0);
        EXPECT_EQ(platform::readKey(), 'k');  // the click ended it; the key came after
    }, withMouse());
    EXPECT_TRUE(run.completed) << run.stopReason;
}

struct LetterCase {
    std::string keys;
    std::vector<int> numbers;
};

TEST(ReadListLetter, MapsKeysToListNumbers) {
    const LetterCase cases[] = {
        {"a", {1}}, {"A", {1}}, {"J", {10}}, {"K", {11}}, {"@", {0}}, {"1", {0}},
        {"\r", {0}}, {"\x1b", {0}}, {std::string("\0\x48", 2), {0, 8}}, {"\xe1", {161}},
    };
    for (const LetterCase& c : cases) {
        Script script;
        script.typeAhead(c.keys);
        onScriptedMachine(script, [&] {
            for (int expected : c.numbers) EXPECT_EQ(readListLetter(), expected) << "keys " << c.keys;
        });
    }
}

TEST(PressAnyKey, DiscardsTypedAheadKeysAndLeavesTheEndingKeyPending) {
    Script script;
    script.typeAhead("old").type("n");
    onScriptedMachine(script, [] {
        // "old" is typed while the program waits for its first key.
        EXPECT_EQ(readUpperKey(), 'O');
        pressAnyKey(1);
        EXPECT_TRUE(textAt(currentScreen(), 1, 1, "press any key"));
        EXPECT_EQ(platform::cursorColumn(), 14);
        EXPECT_EQ(platform::readKey(), 'n');
    });
}

TEST(PressAnyKey, WritesNoPromptForZeroOrLess) {
    Script script;
    script.type("a").type("b");
    onScriptedMachine(script, [] {
        pressAnyKey(0);
        platform::readKey();
        pressAnyKey(-1);
        EXPECT_EQ(platform::cursorColumn(), 1);
        EXPECT_EQ(charAt(currentScreen(), 1, 1), ' ');
    });
}

TEST(PressAnyKey, AClickEndsItOnlyWithAMouseAndIsUsedUp) {
    Script withClick;
    withClick.click(3, 3);
    ServiceRun mouse = onScriptedMachine(withClick, [] {
        mousePresent = mouseReset() ? 1 : 0;
        pressAnyKey(1);
        EXPECT_EQ(platform::pendingKeyCount(), 0);
    }, withMouse());
    EXPECT_TRUE(mouse.completed) << "stopped: " << mouse.stopReason;

    ServiceRun noMouse = onScriptedMachine(withClick, [] {
        mousePresent = mouseReset() ? 1 : 0;
        pressAnyKey(1);
    });
    EXPECT_FALSE(noMouse.completed);  // only a key ends it
}

TEST(PressAnyKey, ADrainRightAfterAClickEndsItTakesNothingThatComesLater) {
    Script script;
    script.click(3, 3).type("k");
    onScriptedMachine(script, [] {
        mousePresent = mouseReset() ? 1 : 0;
        pressAnyKey(0);
        drainKeyboard();  // straight after the click: still handling it, not a wait
        EXPECT_EQ(platform::readKey(), 'k');
    }, withMouse());
}

TEST(WritePathLine, ShowsTheLast26CharactersOfThePath) {
    const std::string p25 = "C:\\" + std::string(21, 'a') + "\\";   // 25 characters
    const std::string p26 = "C:\\" + std::string(22, 'b') + "\\";
    const std::string p27 = "C:\\" + std::string(23, 'c') + "\\";
    onScriptedMachine({}, [&] {
        writePathLine("EDIT.COM", p25);
        writePathLine("EDIT.COM", p26);
        writePathLine("EDIT.COM", p27);
        auto s = currentScreen();
        EXPECT_TRUE(textAt(s, 1, 1, p25 + "EDIT.COM "));
        EXPECT_TRUE(textAt(s, 1, 2, p26 + "EDIT.COM "));
        EXPECT_TRUE(textAt(s, 1, 3, p27.substr(1) + "EDIT.COM "));
        EXPECT_EQ(platform::cursorRow(), 4);
    });
}

TEST(TextHelpers, PartsOfATextAndUpperCase) {
    EXPECT_EQ(rightPart("README.TXT", 3), "TXT");
    EXPECT_EQ(rightPart("README.TXT", 20), "README.TXT");
    EXPECT_EQ(rightPart("README.TXT", 0), "");
    EXPECT_EQ(leftPart("README.TXT", 4), "READ");
    EXPECT_EQ(leftPart("README.TXT", -1), "");
    EXPECT_EQ(leftPart("README.TXT", 99), "README.TXT");
    Text t("abc1\x84z");
    upperCaseText(t);
    EXPECT_EQ(t.str(), "ABC1\x84Z");
}

TEST(EnterStrings, AnEmptyFirstLineLeavesTheTableUntouched) {
    Script script;
    script.enter();
    onScriptedMachine(script, [] {
        SearchString strings[kMaxSearchStrings + 1];
        strings[1] = "KEEP";
        EXPECT_EQ(enterStrings(strings), 0);
        EXPECT_EQ(strings[1].str(), "KEEP");
        EXPECT_TRUE(textAt(currentScreen(), 1, 1, "Enter string 1: "));
    });
}

TEST(EnterStrings, CutsToTwelveUpperCasesAndStopsAfterTen) {
    Script script;
    script.line("veryLongFileName").line("  ");
    for (int i = 3; i <= 10; ++i) script.line("s" + std::to_string(i));
    onScriptedMachine(script, [] {
        SearchString strings[kMaxSearchStrings + 1];
        EXPECT_EQ(enterStrings(strings), 10);  // no eleventh prompt: the script has no more lines
        EXPECT_EQ(strings[1].str(), "VERYLONGFILE");
        EXPECT_EQ(strings[2].str(), "  ");
        EXPECT_EQ(strings[10].str(), "S10");
        EXPECT_TRUE(textAt(currentScreen(), 1, 10, "Enter string 10: s10"));
    });
}

}  // namespace
}  // namespace zelkor::test
