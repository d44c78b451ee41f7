#include <gtest/gtest.h>

#include "platform/machine/console.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine_services.h"
#include "platform/machine/parse_integer.h"
#include "support/machine_fixture.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

using namespace zelkor::platform;

TEST(ConsoleOutput, WrapsAtTheRightEdgeAndScrollsTheWindowOnly) {
    onScriptedMachine({}, [] {
        setConsoleWindow(11, 5, 15, 6);  // 5 columns, 2 rows
        setTextBackground(1);
        setTextColor(14);
        clearConsoleWindow();
        writeText("abcdefgh");  // wraps after "abcde"
        EXPECT_EQ(cursorColumn(), 4);
        EXPECT_EQ(cursorRow(), 2);
        writeText("ij");        // fills row 2, wraps below the bottom: scrolls
        EXPECT_EQ(cursorColumn(), 1);
        EXPECT_EQ(cursorRow(), 2);
        ScreenImage s = currentScreen();
        EXPECT_TRUE(rowsMatch(s, {
            {4, {fill(0x07)}},
            {5, {blanks(10, 0x07), {"fghij", 0x1E}, fill(0x07)}},
            {6, {blanks(10, 0x07), blanks(5, 0x1E), fill(0x07)}},
        }));
    });
}

TEST(ConsoleOutput, ControlCodesMoveTheCursorAndRingTheBell) {
    ServiceRun run = onScriptedMachine({}, [] {
        setConsoleWindow(1, 1, 80, 25);
        writeText("ab");
        writeChar(8);
        writeChar(8);
        writeChar(8);  // not past the left edge
        EXPECT_EQ(cursorColumn(), 1);
        writeText("X\r");
        EXPECT_EQ(cursorColumn(), 1);
        writeChar(10);
        EXPECT_EQ(cursorRow(), 2);
        writeChar(7);
        writeChar(16);
        EXPECT_EQ(charAt(currentScreen(), 1, 2), 16);  // a glyph, not an action
        EXPECT_TRUE(textAt(currentScreen(), 1, 1, "Xb"));
    });
    EXPECT_EQ(run.bells, 1);
}

TEST(ConsoleOutput, NumbersAreRightAlignedInTheirWidth) {
    onScriptedMachine({}, [] {
        writeNumber(10, 2);
        writeNumber(7, 3);
        writeNumber(-42, 0);
        writeNumber(123456, 2);
        EXPECT_TRUE(textAt(currentScreen(), 1, 1, "10  7-42123456 "));
    });
}

TEST(ConsoleOutput, TextColourAboveFifteenBlinks) {
    onScriptedMachine({}, [] {
        setTextBackground(7);
        setTextColor(128);
        EXPECT_EQ(textAttribute(), 0xF0);
        setTextColor(4);
        EXPECT_EQ(textAttribute(), 0x74);
    });
}

TEST(ConsoleOutput, AWindowOffTheScreenIsIgnored) {
    onScriptedMachine({}, [] {
        setConsoleWindow(5, 5, 10, 10);
        setConsoleWindow(70, 1, 81, 2);
        setConsoleWindow(10, 5, 5, 10);
        writeText("x");
        EXPECT_EQ(charAt(currentScreen(), 5, 5), 'x');
    });
}

TEST(ConsoleInput, ExtendedKeysArriveAsZeroAndScanCode) {
    Script script;
    script.key(Key::up).type("a");
    onScriptedMachine(script, [] {
        EXPECT_EQ(readKey(), 0);
        EXPECT_EQ(readKey(), 72);
        EXPECT_EQ(readKey(), 'a');
    });
}

TEST(ConsoleInput, KeyPolledOnceFindsNothingWithoutTakingScriptedInput) {
    Script script;
    script.type("q");
    onScriptedMachine(script, [] {
        EXPECT_FALSE(keyPressed());  // a first empty poll answers at once
        writeText(" ");              // anything else done ends the idle streak
        EXPECT_FALSE(keyPressed());
        EXPECT_TRUE(keyPressed());   // the same poll again is a wait: the key comes
        EXPECT_EQ(readKey(), 'q');
    });
}

TEST(ConsoleInput, BreakKeyWritesCaretCAndEndsTheRunWith130) {
    Script script;
    script.type("\x03");
    int status = 0;
    onScriptedMachine(script, [&] {
        try {
            readKey();
        } catch (const RunEnded& ended) {
            status = ended.status;
            EXPECT_TRUE(textAt(currentScreen(), 1, 1, "^C"));
            EXPECT_EQ(cursorRow(), 2);
            throw;
        }
    });
    EXPECT_EQ(status, 130);
}

struct LineCase {
    const char* name;
    std::string keys;
    std::string expected;
};

class ReadLineEditing : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReadLineEditing, GivesTheEditedText) {
    const LineCase& c = GetParam();
    Script script;
    script.typeAhead(c.keys + "\r");
    onScriptedMachine(script, [&] {
        Text line = readLine();
        EXPECT_EQ(line.str(), c.expected);
        EXPECT_EQ(cursorColumn(), 1);
        EXPECT_EQ(cursorRow(), 2);
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadLineEditing, ::testing::Values(
    LineCase{"plain", "readme", "readme"},
    LineCase{"empty", "", ""},
    LineCase{"backspace", "abc\bd", "abd"},
    LineCase{"backspaceOnEmpty", "\b\ba", "a"},
    LineCase{"escapeClears", "abc\x1b" "de", "de"},
    LineCase{"extendedKeysIgnored", std::string("a\0\x48" "b", 4), "ab"},
    LineCase{"controlKeysIgnored", "a\tb\x01", "ab"},
    LineCase{"highCodesKept", "\x84\xe1", "\x84\xe1"},
    LineCase{"spacesKept", "  ", "  "}),
    [](const ::testing::TestParamInfo<LineCase>& p) { return std::string(p.param.name); });

TEST(ConsoleInput, LineInputStopsAt126CharactersAndErasesItsEcho) {
    Script script;
    script.typeAhead(std::string(130, 'x') + "\b\r");
    onScriptedMachine(script, [] {
        setConsoleWindow(1, 1, 20, 10);
        Text line = readLine();
        EXPECT_EQ(line.size(), 125u);
        ScreenImage s = currentScreen();
        // 125 echoed characters remain: six full rows of 20 and five on the seventh.
        EXPECT_TRUE(textAt(s, 1, 7, "xxxxx "));
        EXPECT_EQ(charAt(s, 6, 7), ' ');
    });
}

TEST(ConsoleInput, BackspaceAfterAWrappedEchoReturnsToThePreviousRow) {
    Script script;
    script.typeAhead("abcdef\b\b\r");
    onScriptedMachine(script, [] {
        setConsoleWindow(1, 1, 5, 3);
        Text line = readLine();
        EXPECT_EQ(line.str(), "abcd");
        ScreenImage s = currentScreen();
        EXPECT_TRUE(textAt(s, 1, 1, "abcd "));
        EXPECT_TRUE(textAt(s, 1, 2, " "));
    });
}

// With host names a typed line is UTF-8 and its echo is the character plane's: wide characters
// in two cells, an escape for a character not drawn as itself; Backspace takes back a whole
// character's echo, and the line holds at most what a text of 255 bytes does.
TEST(ConsoleInput, WithHostNamesALineIsUnicodeAndItsEchoThePlanes) {
    MachineSetup setup;
    setup.longNames = true;
    Script script;
    script.typeCharacters("写\u200d").type("\b").typeCharacters("é\u202e写x").type("\b\r");
    std::string ninety;
    for (int i = 0; i < 90; ++i) ninety += "写";
    script.typeCharacters(ninety).enter();
    onScriptedMachine(script, [] {
        setConsoleWindow(1, 1, 10, 10);
        clearConsoleWindow();
        Text line = readLine();
        EXPECT_EQ(line.str(), "写é\u202e写");
        // 写 takes 2 cells, é 1, the override's escape 6 (in the escape colour): the next 写 has
        // one cell left on the row and goes to the next; the x taken back left a blank.
        EXPECT_TRUE(rowsMatch(currentScreen(), {
            {1, {{"写é", 0x07}, {"\\u202e", 0x05}, blanks(1, 0x07), fill(0x07)}},
            {2, {{"写", 0x07}, fill(0x07)}},
        }));
        Text full = readLine();
        EXPECT_EQ(full.size(), 255u);  // 85 characters: the 86th would not fit
    }, setup);
}

struct IntegerCase {
    const char* text;
    int value;
    int errorPosition;
};

class IntegerParsing : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerParsing, GivesValueAndErrorPosition) {
    const IntegerCase& c = GetParam();
    ParsedInteger p = parseInteger(c.text);
    EXPECT_EQ(p.value, c.value) << "text '" << c.text << "'";
    EXPECT_EQ(p.errorPosition, c.errorPosition) << "text '" << c.text << "'";
}

INSTANTIATE_TEST_SUITE_P(Cases, IntegerParsing, ::testing::Values(
    IntegerCase{"3", 3, 0}, IntegerCase{"  15", 15, 0}, IntegerCase{"-2", -2, 0},
    IntegerCase{"+7", 7, 0}, IntegerCase{"", 0, 1}, IntegerCase{"   ", 0, 4},
    IntegerCase{"abc", 0, 1}, IntegerCase{"12a", 0, 3}, IntegerCase{"5 ", 0, 2},
    IntegerCase{"-", 0, 2}, IntegerCase{"32767", 32767, 0}, IntegerCase{"-32768", -32768, 0},
    IntegerCase{"32768", 0, 5}, IntegerCase{"99999999999", 0, 5}, IntegerCase{"0", 0, 0},
    IntegerCase{"1 2", 0, 2}));

TEST(RandomNumbers, SameSequenceEveryRunAndEveryValueInRange) {
    resetRandom();
    std::vector<int> first;
    int seen[25] = {};
    for (int i = 0; i < 2048; ++i) {
        int r = randomBelow(25);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 25);
        ++seen[r];
        first.push_back(r);
    }
    for (int count : seen) EXPECT_GT(count, 40);  // evenly spread, roughly 82 each
    resetRandom();
    for (int i = 0; i < 2048; ++i) ASSERT_EQ(randomBelow(25), first[static_cast<std::size_t>(i)]);
}

}  // namespace
}  // namespace zelkor::test
