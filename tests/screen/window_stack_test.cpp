/*
 * Opens, titles and closes text windows on a scripted machine and checks the cells, cursor, text
 * attribute and bell count left behind. Every test hands onScriptedMachine a body that works on
 * that machine's screen, and the tests that open windows call startStack first because windowCount
 * and windowRecords are globals. A snapshot from currentScreen taken before an action is compared
 * with one taken after it. Positions given to openWindow, textAt and charAt count from 1, while
 * writeScreenText and readScreenCells count from 0. Bells are read from the returned ServiceRun
 * once the body has finished.
 */
#include <gtest/gtest.h>

#include "platform/machine/console.h"
#include "platform/machine/machine_services.h"
#include "platform/machine/screen_memory.h"
#include "platform/plane/shown_cells.h"
#include "screen/window_stack.h"
#include "support/machine_fixture.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

using namespace zelkor::screen;
using platform::ScreenImage;

// A screen where every cell differs from its neighbours, so a misplaced restore shows.
void paintPattern() {
    std::uint8_t* cells = platform::videoMemory();
    // Characters repeat every 90 cells and attributes every 251. The two numbers share no factor,
    // so a pair would first recur after 22590 cells, far past the 2000 of the screen: cell 90 has
    // the character of cell 0, but attribute 90 instead of 0.
    for (int i = 0; i < platform::kScreenColumns * platform::kScreenRows; ++i) {
        // The characters stay within '!' to 'z' (33 to 122), so no cell starts as a blank and a
        // blank painted by a window or its shadow always shows as a change.
        cells[i * 2] = static_cast<std::uint8_t>('!' + i % 90);
        cells[i * 2 + 1] = static_cast<std::uint8_t>(i % 251);
    }
}

// Must run inside the machine's body, before the first openWindow. The arguments are foreground 7
// and background 1, which make the attribute 0x17 that the tests expect wherever no window lies.
void startStack() {
    windowStackStartup();
    initWindowStack(7, 1);
}

// The save rectangle is the window plus one column on the shadow's side and one row below. The
// shadow is the window's shape moved one cell sideways and down, so two opposite corners of that
// rectangle stay bare.
struct ShadowCase {
    int shadowKind;
    int unpaintedColumnTop;     // 1-based cell of the save rectangle left unpainted on row T
    int unpaintedColumnBottom;  // and on row B + 1
};

class WindowRestore : public ::testing::TestWithParam<ShadowCase> {};

TEST_P(WindowRestore, ClosingPutsBackEveryByteOfTheSaveRectangle) {
    const ShadowCase& c = GetParam();
    onScriptedMachine({}, [&] {
        startStack();
        // Painted after the stack has started, so that the snapshot holds the pattern exactly as
        // openWindow will find it.
        paintPattern();
        ScreenImage before = currentScreen();
        openWindow(10, 5, 30, 12, 1, 7, 1, c.shadowKind);
        ScreenImage open = currentScreen();
        // The two cells of the save rectangle that the shadow does not paint keep their bytes.
        if (c.shadowKind != 0) {
            EXPECT_EQ(charAt(open, c.unpaintedColumnTop, 5), charAt(before, c.unpaintedColumnTop, 5));
            EXPECT_EQ(attributeAt(open, c.unpaintedColumnTop, 5), attributeAt(before, c.unpaintedColumnTop, 5));
            EXPECT_EQ(charAt(open, c.unpaintedColumnBottom, 13), charAt(before, c.unpaintedColumnBottom, 13));
        }
        closeWindow();
        EXPECT_EQ(currentScreen(), before);
    });
}

// The window spans columns 10 to 30 and rows 5 to 12. Kind 1 saves columns 9 to 30 and paints 9 to
// 29 on row 13, leaving 9 on row 5 and 30 on row 13. Kind 2 mirrors this with columns 10 to 31.
// The zeros of kind 0 are never used as columns, because the test skips those checks.
INSTANTIATE_TEST_SUITE_P(Kinds, WindowRestore,
                         ::testing::Values(ShadowCase{0, 0, 0}, ShadowCase{1, 9, 30}, ShadowCase{2, 31, 10}));

// The shadow starts one row below the window's top: row 10 has none, rows 11 to 16 have it in
// column 24, and row 17 has it in columns 24 to 57, one short of the right edge at 58.
TEST(WindowStack, ShadowKindOneDarkensLeftColumnAndBottomRow) {
    onScriptedMachine({}, [] {
        startStack();
        platform::clearConsoleWindow();
        openWindow(25, 10, 58, 16, 1, 7, 1, 1);
        ScreenImage s = currentScreen();
        EXPECT_TRUE(rowsMatch(s, {
            {10, {blanks(24, 0x17), {"┌", 0x71}, repeated("─", 32, 0x71), {"┐", 0x71}, fill(0x17)}},
            {11, {blanks(23, 0x17), blanks(1, 0x07), {"│", 0x71}, blanks(32, 0x71), {"│", 0x71}, fill(0x17)}},
            {16, {blanks(23, 0x17), blanks(1, 0x07), {"└", 0x71}, repeated("─", 32, 0x71), {"┘", 0x71}, fill(0x17)}},
            {17, {blanks(23, 0x17), blanks(34, 0x07), fill(0x17)}},
        }));
        // The cursor counts from the interior, not the screen: 1, 1 inside the frame at 25, 10 is
        // screen cell 26, 11, where the x must land.
        EXPECT_EQ(platform::cursorColumn(), 1);
        EXPECT_EQ(platform::cursorRow(), 1);
        platform::writeText("x");
        EXPECT_EQ(charAt(currentScreen(), 26, 11), 'x');
    });
}

// The mirror image of kind 1: column 20 is dark from row 5 on, and row 11 is dark in columns 2 to
// 20, so column 1 keeps the background.
TEST(WindowStack, ShadowKindTwoDarkensRightColumnAndBottomRow) {
    onScriptedMachine({}, [] {
        startStack();
        platform::clearConsoleWindow();
        openWindow(1, 4, 19, 10, 1, 7, 2, 2);
        ScreenImage s = currentScreen();
        EXPECT_TRUE(rowsMatch(s, {
            {4, {{"╔", 0x71}, repeated("═", 17, 0x71), {"╗", 0x71}, fill(0x17)}},
            {5, {{"║", 0x71}, blanks(17, 0x71), {"║", 0x71}, blanks(1, 0x07), fill(0x17)}},
            {11, {blanks(1, 0x17), blanks(19, 0x07), fill(0x17)}},
        }));
    });
}

// openWindow has to order the corners before it works out the frame and the shadow; otherwise the
// second screen would differ from the first.
TEST(WindowStack, CornersInReverseOrderOpenTheSameWindow) {
    onScriptedMachine({}, [] {
        startStack();
        openWindow(25, 10, 58, 16, 1, 7, 1, 1);
        ScreenImage forward = currentScreen();
        closeWindow();
        openWindow(58, 16, 25, 10, 1, 7, 1, 1);
        EXPECT_EQ(currentScreen(), forward);
    });
}

TEST(WindowStack, FrameStylesUseTheirGlyphs) {
    struct StyleCase {
        int style;
        const char* top;
        const char* middle;
    };
    const StyleCase cases[] = {
        {3, "╒═╕", "│ │"}, {4, "███", "▌ ▐"}, {5, "◘◘◘", "◘ ◘"}, {6, "◙◙◙", "◙ ◙"},
        {7, "░░░", "░ ░"}, {8, "▒▒▒", "▒ ▒"}, {9, "▓▓▓", "▓ ▓"},
        // Past the table: no frame, the interior from the first cell.
        {10, "   ", "   "}, {-1, "   ", "   "}, {255, "   ", "   "},
    };
    onScriptedMachine({}, [&] {
        startStack();
        for (const StyleCase& c : cases) {
            // Three by three cells is the smallest window with all four corners, all four sides
            // and an interior, so two rows of text are enough to tell the styles apart.
            openWindow(5, 5, 7, 7, 0, 7, c.style, 0);
            ScreenImage s = currentScreen();
            EXPECT_TRUE(textAt(s, 5, 5, c.top)) << "style " << c.style;
            EXPECT_TRUE(textAt(s, 5, 6, c.middle)) << "style " << c.style;
            if (c.style > 9 || c.style < 0) {
                // Records count from 1, so windowCount is the index of the top window. An unknown
                // style is stored as 0, the frameless style, and has to be read before closeWindow
                // drops the record.
                EXPECT_EQ(windowRecords[windowCount].frameStyle, 0);
            }
            closeWindow();
        }
    });
}

// Rows 15 and 17 hold the frame and only row 16 is interior. The line end must scroll that single
// row, leaving the cursor on it and both frame rows untouched.
TEST(WindowStack, AThreeRowFrameHasAOneRowInterior) {
    onScriptedMachine({}, [] {
        startStack();
        openWindow(1, 15, 25, 17, 1, 7, 2, 2);
        platform::writeText("Are you sure(y/n)? ");
        platform::writeLineEnd();  // scrolls the one interior row
        EXPECT_EQ(platform::cursorRow(), 1);
        EXPECT_TRUE(textAt(currentScreen(), 1, 15, "╔"));
        EXPECT_TRUE(textAt(currentScreen(), 1, 17, "╚"));
    });
}

TEST(WindowStack, ClosingRestoresCursorAndColoursOfTheWindowBelow) {
    onScriptedMachine({}, [] {
        startStack();
        platform::clearConsoleWindow();
        platform::writeText("abc");
        // The frame's window gets 0x74 from foreground 4 and background 7. Nothing is written in
        // it, so its cursor must come back at column 1 after the inner window's "zz", and the
        // screen's at column 4, just behind "abc".
        openWindow(20, 5, 40, 10, 4, 7, 1, 0);
        EXPECT_EQ(platform::textAttribute(), 0x74);
        openWindow(22, 6, 30, 8, 0, 3, 0, 0);
        platform::writeText("zz");
        closeWindow();
        EXPECT_EQ(platform::textAttribute(), 0x74);
        EXPECT_EQ(platform::cursorColumn(), 1);
        closeWindow();
        EXPECT_EQ(platform::textAttribute(), 0x17);
        EXPECT_EQ(platform::cursorColumn(), 4);
        EXPECT_EQ(platform::cursorRow(), 1);
        EXPECT_EQ(windowCount, 0);
    });
}

// The 30 windows are frameless and start at 1, 1, so the message, written into the top one, begins
// in the screen's first cell. The refused window must leave its own area as it was.
TEST(WindowStack, AThirtyFirstWindowIsRefusedWithAMessageAndBeeps) {
    ServiceRun run = onScriptedMachine({}, [] {
        startStack();
        for (int i = 0; i < kMaxWindows; ++i) openWindow(1, 1, 40, 10, 1, 7, 0, 0);
        ASSERT_EQ(windowCount, 30);
        ScreenImage before = currentScreen();
        openWindow(50, 15, 70, 20, 4, 7, 1, 2);
        EXPECT_EQ(windowCount, 30);
        ScreenImage after = currentScreen();
        EXPECT_TRUE(textAt(after, 1, 1, "Too many Windows!"));
        EXPECT_TRUE(textAt(after, 50, 15, std::string(1, static_cast<char>(charAt(before, 50, 15)))));
        EXPECT_EQ(platform::cursorRow(), 2);
    });
    EXPECT_EQ(run.bells, 8);  // four double beeps
}

// The count must stay at 0 rather than go negative, since it is also the index of the top record.
TEST(WindowStack, ClosingWindowZeroIsReported) {
    ServiceRun run = onScriptedMachine({}, [] {
        startStack();
        platform::clearConsoleWindow();
        closeWindow();
        EXPECT_TRUE(textAt(currentScreen(), 1, 1, "No Window To Remove!"));
        EXPECT_EQ(windowCount, 0);
    });
    EXPECT_EQ(run.bells, 8);
}

TEST(WindowStack, AWindowWithoutHeapForItsCellsIsRefused) {
    ServiceRun run = onScriptedMachine({}, [] {
        startStack();
        platform::clearConsoleWindow();
        openWindow(1, 1, 40, 2, 1, 7, 0, 0);  // 160 bytes
        platform::setHeapBudget(200);
        // This window covers 80 by 11 cells, 1760 bytes at two bytes a cell, which cannot fit in a
        // budget of 200.
        openWindow(1, 10, 80, 20, 1, 7, 1, 0);
        EXPECT_EQ(windowCount, 1);
        EXPECT_TRUE(textAt(currentScreen(), 1, 1, "Not enough Heap space!"));
        closeWindow();  // the caller's close takes the window that was on top
        EXPECT_EQ(windowCount, 0);
    });
    EXPECT_EQ(run.bells, 8);
}

TEST(WindowStack, ErrorBeepOfZeroIsSilent) {
    ServiceRun run = onScriptedMachine({}, [] { errorBeep(0); });
    EXPECT_EQ(run.bells, 0);
}

// One title position and the cell where its first character must appear.
struct TitleCase {
    int position;
    int column;  // 1-based, 0 when nothing is written
    int row;
};

TEST(WindowTitles, PlacedByPositionInTheTopWindow) {
    // Window columns 8 to 25 with the six letters of "Search": centred gives 14, left starts two
    // cells in at 10, right ends two cells before the edge and so starts at 18. Positions 0 to 2
    // use the top row, 3 to 5 the bottom row, and 6 writes nothing.
    const TitleCase cases[] = {{0, 14, 4}, {1, 10, 4}, {2, 18, 4}, {3, 14, 9}, {4, 10, 9}, {5, 18, 9}, {6, 0, 0}};
    onScriptedMachine({}, [&] {
        startStack();
        for (const TitleCase& c : cases) {
            openWindow(8, 4, 25, 9, 1, 7, 2, 2);
            ScreenImage before = currentScreen();
            writeWindowTitle("Search", c.position, colorAttr(7, 15));
            ScreenImage after = currentScreen();
            if (c.column == 0) {
                EXPECT_EQ(after, before);
            } else {
                EXPECT_TRUE(textAt(after, c.column, c.row, "Search")) << "position " << c.position;
                EXPECT_EQ(attributeAt(after, c.column, c.row), 0x7F);
            }
            closeWindow();
        }
    });
}

// With no window open the edges are those of the screen: "top" starts at column 3, and "bottom"
// takes columns 73 to 78 of row 25, two short of column 80.
TEST(WindowTitles, WithoutAWindowTheyGoAgainstTheWholeScreen) {
    onScriptedMachine({}, [] {
        startStack();
        writeWindowTitle("top", 1, 0x1F);
        writeWindowTitle("bottom", 5, 0x1F);
        EXPECT_TRUE(textAt(currentScreen(), 3, 1, "top"));
        EXPECT_TRUE(textAt(currentScreen(), 73, 25, "bottom"));
    });
}

TEST(WindowTitles, ALongTitleRunsOverTheCornersUnclipped) {
    onScriptedMachine({}, [] {
        startStack();
        openWindow(8, 4, 25, 9, 1, 7, 2, 0);
        writeWindowTitle("A title much longer than the window", 0, 0x70);
        // Centred at L + 1 + (R - L - n) div 2 = 7 + 1 + (17 - 35) / 2 = -1, rounding toward zero:
        // 0-based column -1 of row 3 is the last cell of row 2.
        EXPECT_TRUE(textAt(currentScreen(), 80, 3, "A"));
        EXPECT_TRUE(textAt(currentScreen(), 1, 4, " title much longer than the window"));
    });
}

TEST(ScreenCells, RunsContinueOnTheNextRowAndStopAtTheScreenEnd) {
    onScriptedMachine({}, [] {
        writeScreenText(78, 0, 0x1E, "abcd");
        EXPECT_TRUE(textAt(currentScreen(), 79, 1, "ab"));
        EXPECT_TRUE(textAt(currentScreen(), 1, 2, "cd"));
        // Cell 78 of row 24 is number 1998 of cells 0 to 1999, so only x and y have room.
        writeScreenText(78, 24, 0x1E, "xyz!");  // the last two cells would lie off the screen
        EXPECT_TRUE(textAt(currentScreen(), 79, 25, "xy"));
        std::uint8_t buffer[8] = {};
        // Two cells fill four bytes, character before attribute. The read starts at the last cell
        // of row 0 and must carry on into row 1, as the writes do.
        readScreenCells(79, 0, 2, buffer);
        EXPECT_EQ(buffer[0], 'b');
        EXPECT_EQ(buffer[2], 'c');
        EXPECT_EQ(buffer[3], 0x1E);
    });
}

// With host names the stack saves and restores the character plane's cells whole (character,
// marks, width, attribute), and a wide character whose other half a window covers shows its
// uncovered half as a blank meanwhile.
TEST(WindowStack, WithHostNamesThePlaneIsSavedAndRestoredWhole) {
    platform::MachineSetup setup;
    // Has to be set before the machine starts, and is passed as the argument after the body.
    setup.longNames = true;
    onScriptedMachine({}, [] {
        startStack();
        std::vector<platform::ShownCell> cells;
        platform::appendShownCells("写真写真 \x1b q\u0323\u0301", cells);
        platform::writeShownCells(cells.data(), cells.size());
        ScreenImage before = currentScreen();
        EXPECT_TRUE(rowsMatch(before, {{1, {{"写真写真 ", 0x17}, {"\\x1b", 0x15}, {" q\u0323\u0301", 0x17}, fill(0x07)}}}));
        openWindow(4, 1, 7, 3, 1, 7, 1, 0);  // over the right half of the first 真, the left of the second
        EXPECT_TRUE(rowsMatch(currentScreen(), {{1, {{"写 ", 0x17}, {"┌──┐", 0x71}, {"  ", 0x17}, {"\\x1b", 0x15},
                                                      {" q\u0323\u0301", 0x17}, fill(0x07)}}}));
        closeWindow();
        // The plane is compared by itself as well, since it holds the marks and widths that a
        // character and attribute byte cannot.
        EXPECT_EQ(currentScreen().plane, before.plane);
        EXPECT_EQ(currentScreen(), before);
    }, setup);
}

}  // namespace
}  // namespace zelkor::test
