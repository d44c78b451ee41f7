/*
 * Runs whole scripted sessions of the menus and compares the screens captured on the way, text and
 * color attributes together, with what the user should see. A test first queues keys or clicks and
 * names screens with shot, then hands the finished script to runProgram, or to runToExit when the
 * session ends at the menu bar. The checks then read the named shots out of the result. The flag
 * given to machineWith decides whether the session has a mouse. Clicks and textAt take the column
 * before the row, while the row checks take the row number, all counted from 1.
 */
#include <gtest/gtest.h>

#include <functional>

#include "catalog/records.h"
#include "help/notice.h"
#include "shell/screens.h"
#include "support/program_run.h"

namespace zelkor::test {
namespace {

// A catalog in place, so that the Search and Lists menus open.
Script& withCatalog(Script& script) {
    // Queued as a step, so the flag is set at this point of the session and not while the script
    // is being built. No drive is scanned: the flag alone is enough for the two menus to open.
    return script.act([] { catalog::catalogLoaded = 1; });
}

// The F both ends the splash and is taken as the bar's first choice, so no separate key is needed
// to get past the splash. The last space answers the closing screen's prompt; without it the run
// could not finish.
TEST(MenuBar, FilesMenuExitAndClosingScreenAsTheUserSeesThem) {
    Script script;
    script.type("F").shot("files").type("E").shot("exit").type("Y").shot("closing").type(" ");
    RunResult run = runProgram(script, machineWith(false));
    EXPECT_TRUE(run.finished) << run.stopReason;
    EXPECT_EQ(run.status, 0);

    // The letter that picks an item has an attribute of its own, so each item row is split around
    // it. The frame is 19 columns wide, and its shadow lies one column to the right and one row
    // down: column 20 beside the items, then columns 2 to 20 in row 11.
    EXPECT_TRUE(rowsMatch(run.shot("files"), {
        barRow1(), barRow2(), blueRow(3),
        {4, {{"╔══════", 0x71}, {"Files", 0x70}, {"══════╗", 0x71}, fill(0x17)}},
        {5, {{"║", 0x71}, {"S", 0x7F}, {"elect drive     ║", 0x71}, blanks(1, 0x07), fill(0x17)}},
        {6, {{"║Delete ", 0x71}, {"M", 0x7F}, {"ode      ║", 0x71}, blanks(1, 0x07), fill(0x17)}},
        {7, {{"║", 0x71}, {"D", 0x7F}, {"elete files     ║", 0x71}, blanks(1, 0x07), fill(0x17)}},
        {8, {{"║", 0x71}, {"T", 0x7F}, {"ext file output ║", 0x71}, blanks(1, 0x07), fill(0x17)}},
        {9, {{"║", 0x71}, {"E", 0x7F}, {"xit             ║", 0x71}, blanks(1, 0x07), fill(0x17)}},
        {10, {{"╚═════════════════╝", 0x71}, blanks(1, 0x07), fill(0x17)}},
        {11, {blanks(1, 0x17), blanks(19, 0x07), fill(0x17)}},
        {24, {blanks(77, 0x17), blanks(3, 0x11)}},
    }));
    // This frame is 25 columns wide, so the shadow under it covers columns 2 to 26. In row 16 the
    // y stands in column 15 and the n in column 17, which is where the mouse tests click.
    EXPECT_TRUE(rowsMatch(run.shot("exit"), {
        {15, {{"╔═", 0x71}, {"Exit", 0x71}, {"══════════════════╗", 0x71}, fill(0x17)}},
        {16, {{"║Are you sure(y/n)?     ║", 0x71}, blanks(1, 0x07), fill(0x17)}},
        {17, {{"╚═══════════════════════╝", 0x71}, blanks(1, 0x07), fill(0x17)}},
        {18, {blanks(1, 0x17), blanks(25, 0x07), fill(0x17)}},
    }));
    const auto& closing = run.shot("closing");
    EXPECT_TRUE(rowMatches(closing, 1, {{"Thank you for using ZL 2.0", 0x17}, fill(0x17)}));
    for (int i = 0; i < 14; ++i) {
        EXPECT_TRUE(rowMatches(closing, i + 2, {{std::string(help::kClosingNotice[i]), 0x17}, fill(0x17)}));
    }
    EXPECT_TRUE(rowMatches(closing, 16, {{"press any key", 0x17}, fill(0x17)}));
    for (int r = 17; r <= 25; ++r) EXPECT_TRUE(rowMatches(closing, r, {fill(0x17)}));
}

// With the trash, deleted files are not gone: the two lines that would say so say where they are.
TEST(MenuBar, WithTheTrashTheClosingScreenSaysWhereDeletedFilesGo) {
    Script script;
    script.type("F").type("E").type("Y").shot("closing").type(" ");
    platform::MachineSetup setup = machineWith(false);
    setup.trash = true;
    // This session deletes nothing, so the directory need not exist; only the wording of the
    // closing screen depends on the setting.
    setup.homeTrash = "/nonexistent/Trash";
    RunResult run = runProgram(script, setup);
    EXPECT_TRUE(run.finished) << run.stopReason;
    const auto& closing = run.shot("closing");
    EXPECT_TRUE(rowMatches(closing, 1, {{"Thank you for using ZL 2.0", 0x17}, fill(0x17)}));
    for (int i = 0; i < 14; ++i) {
        std::string line(help::kClosingNotice[i]);
        // Only these two of the fourteen lines change, in rows 8 and 9; the others must still
        // match the ordinary notice.
        if (i == 6) line = "Files that Zelkor deletes go to the trash; trash-restore";
        if (i == 7) line = "brings them back. Wiped in secure mode they are gone.";
        EXPECT_TRUE(rowMatches(closing, i + 2, {{line, 0x17}, fill(0x17)})) << i;
    }
    EXPECT_TRUE(rowMatches(closing, 16, {{"press any key", 0x17}, fill(0x17)}));
    for (int r = 17; r <= 25; ++r) EXPECT_TRUE(rowMatches(closing, r, {fill(0x17)}));
}

TEST(MenuBar, SearchAndListsMenusWithACatalog) {
    Script script;
    script.type("x");  // ends the splash; names no item
    // The flag is set before the s is read, since the bar opens neither menu without it. Each
    // Escape closes the open menu, so that the next letter is read by the bar again.
    withCatalog(script).type("s").shot("search").escape().type("l").shot("lists").escape();
    RunResult run = runToExit(script, machineWith(false));

    EXPECT_TRUE(rowsMatch(run.shot("search"), {
        {4, {blanks(7, 0x17), {"╔═════", 0x71}, {"Search", 0x7F}, {"═════╗", 0x71}, fill(0x17)}},
        {5, {blanks(7, 0x17), {"║", 0x71}, {"F", 0x70}, {"irst letters   ║", 0x71}, blanks(1, 0x07), fill(0x17)}},
        {6, {blanks(7, 0x17), {"║", 0x71}, {"P", 0x70}, {"artial name    ║", 0x71}, blanks(1, 0x07), fill(0x17)}},
        {7, {blanks(7, 0x17), {"║", 0x71}, {"D", 0x70}, {"uplicates      ║", 0x71}, blanks(1, 0x07), fill(0x17)}},
        {8, {blanks(7, 0x17), {"║File ", 0x71}, {"E", 0x70}, {"xtension  ║", 0x71}, blanks(1, 0x07), fill(0x17)}},
        {9, {blanks(7, 0x17), {"╚════════════════╝", 0x71}, blanks(1, 0x07), fill(0x17)}},
        {10, {blanks(8, 0x17), blanks(18, 0x07), fill(0x17)}},
    }));
    // The shadow of this menu falls to the left, unlike that of the other two: the frame covers
    // columns 23 to 32, while the shadow is in column 22 and, below the frame, in columns 22 to
    // 31.
    EXPECT_TRUE(rowsMatch(run.shot("lists"), {
        {4, {blanks(22, 0x17), {"╒══", 0x71}, {"Lists", 0x7F}, {"═╕", 0x71}, fill(0x17)}},
        {5, {blanks(21, 0x17), blanks(1, 0x07), {"│", 0x71}, {"D", 0x70}, {"isplay │", 0x71}, fill(0x17)}},
        {6, {blanks(21, 0x17), blanks(1, 0x07), {"│(", 0x71}, {"U", 0x70}, {"n)", 0x71}, {"T", 0x70},
             {"ag │", 0x71}, fill(0x17)}},
        {7, {blanks(21, 0x17), blanks(1, 0x07), {"│d", 0x71}, {"R", 0x70}, {"op    │", 0x71}, fill(0x17)}},
        {8, {blanks(21, 0x17), blanks(1, 0x07), {"╘════════╛", 0x71}, fill(0x17)}},
        {9, {blanks(21, 0x17), blanks(10, 0x07), fill(0x17)}},
    }));
}

// The first shot is the reference, taken once the x has ended the splash; S and L must leave it
// exactly as it was. The rows of that shot are checked too, because two equal screens alone would
// not show that the plain bar was on them.
TEST(MenuBar, SearchAndListsDoNothingBeforeTheFirstScan) {
    Script script;
    script.type("x").shot("bar").type("S").type("L").shot("after");
    RunResult run = runToExit(script, machineWith(false));
    EXPECT_EQ(run.shot("after"), run.shot("bar"));
    EXPECT_TRUE(rowsMatch(run.shot("bar"), {barRow1(), barRow2(), blueRow(3), blueRow(12)}));
}

TEST(MenuBar, AnExtendedKeyReachesTheBarAsZeroThenItsScanCode) {
    Script script;
    script.type("x");
    withCatalog(script).key(Key::del).shot("search");  // Delete sends scan code 83, the S
    script.escape();
    RunResult run = runToExit(script, machineWith(false));
    // The Search frame begins in column 8 and six characters come before its title, hence column
    // 14.
    EXPECT_TRUE(textAt(run.shot("search"), 14, 4, "Search"));
}

struct ContinuationCase {
    const char* keys;     // typed inside the Files menu
    bool staysOpen;
};

// The two-key cases go through a dialog first. In EN the E asks the Exit question and the N
// returns to the menu; Escape after X counts as a no as well. In S and Escape, leaving the drive
// dialog closes the menu with it. A key that names no item, such as 7 or Q, also closes it.
TEST(FilesMenu, StaysOpenAfterItsOwnItemsAndANoToExit) {
    const ContinuationCase cases[] = {
        {"M", true}, {"d", true}, {"T", true}, {"EN", true}, {"X\x1b", true},
        {"\x1b", false}, {" ", false}, {"7", false}, {"Q", false}, {"S\x1b", false},
    };
    for (const ContinuationCase& c : cases) {
        Script script;
        script.type("F").type(c.keys).shot("after");
        // The script runs out at the shot, so the program is not expected to end here and only the
        // screen is checked.
        RunResult run = runProgram(script, machineWith(false));
        // Looks only at the title in the top frame row, which still shows while a dialog such as
        // Delete Mode is open over the menu.
        bool open = textAt(run.shot("after"), 8, 4, "Files");
        EXPECT_EQ(open, c.staysOpen) << "keys '" << c.keys << "'";
    }
}

// Typed in small letters throughout, so this also holds the menu and the Exit question to
// accepting either case.
TEST(FilesMenu, XConfirmsExitLikeE) {
    Script script;
    script.type("F").type("x").type("y").shot("closing").type(" ");
    RunResult run = runProgram(script, machineWith(false));
    EXPECT_TRUE(run.finished) << run.stopReason;
    EXPECT_TRUE(textAt(run.shot("closing"), 1, 1, "Thank you for using ZL 2.0"));
}

TEST(MouseMenus, ClicksPickItemsAndTypedKeysAreDiscarded) {
    Script script;
    script.click(40, 12)                 // ends the splash
        .type("S")                       // typed at the bar: discarded after the next click
        .click(4, 2).shot("files")       // Files
        .click(10, 9).shot("exit")       // Exit
        .click(15, 16).shot("closing")   // "(y"
        .click(1, 1);
    // The whole way out is clicked: row 9 is Exit, column 15 of row 16 is the y, and the last
    // click, wherever it lands, answers the closing screen.
    RunResult run = runProgram(script, machineWith(true));
    EXPECT_TRUE(run.finished) << run.stopReason;
    EXPECT_TRUE(textAt(run.shot("files"), 8, 4, "Files"));
    EXPECT_TRUE(textAt(run.shot("exit"), 3, 15, "Exit"));
    EXPECT_TRUE(textAt(run.shot("closing"), 1, 1, "Thank you for using ZL 2.0"));
}

TEST(MouseMenus, RightClicksAndFrameRowsPickNothing) {
    Script script;
    script.click(40, 12)
        .rightClick(4, 2).shot("bar")          // a right click at the bar: nothing
        .click(4, 2).click(10, 4).shot("closed")  // the Files menu's top frame row closes it
        .click(4, 2).click(10, 9)              // Exit...
        .click(17, 16).shot("no")              // "/n)": no, the Files menu stays open
        .rightClick(5, 5).shot("closed again");
    // Each shot follows the click it judges, so the order of the script matters: the no in column
    // 17 must remove the question and leave the menu, and only the right click after it closes the
    // menu.
    RunResult run = runProgram(script, machineWith(true));
    EXPECT_FALSE(textAt(run.shot("bar"), 8, 4, "Files"));
    EXPECT_FALSE(textAt(run.shot("closed"), 8, 4, "Files"));
    EXPECT_TRUE(textAt(run.shot("no"), 8, 4, "Files"));
    EXPECT_FALSE(textAt(run.shot("no"), 3, 15, "Exit"));
    EXPECT_FALSE(textAt(run.shot("closed again"), 8, 4, "Files"));
}

// A left click beside what a question or a menu offers picks nothing, whatever lies nearest to
// it: the screen stays as it was and the wait goes on. (On a terminal the pointer jumps to the
// click; it is never moved onto the nearest choice.)
TEST(MouseMenus, StrayLeftClicksPickNothing) {
    // The stray points keep clear of the choices: columns 60 and 70 share a row with a menu item
    // but lie far right of its frame, and the other two points lie rows below the question and the
    // bar. Each leave undoes its own reach, so that the common exit below starts at the bar.
    const struct {
        const char* name;
        std::function<void(Script&)> reach, leave;  // leave: back to the bar, the menus closed
        int column, row;
    } cases[] = {
        {"Exit question, beside (y", [](Script& s) { s.click(4, 2).click(10, 9); },
         [](Script& s) { s.click(17, 16).rightClick(5, 5); }, 3, 22},
        {"Files menu, right of Delete Mode", [](Script& s) { s.click(4, 2); },
         [](Script& s) { s.rightClick(5, 5); }, 60, 6},
        {"Search menu, right of First letters", [](Script& s) { withCatalog(s).click(13, 2); },
         [](Script& s) { s.rightClick(5, 5); }, 70, 5},
        {"menu bar, below Files", [](Script&) {}, [](Script&) {}, 3, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Script script;
        script.click(40, 12);  // ends the splash
        c.reach(script);
        script.shot("before").click(c.column, c.row).shot("after");
        c.leave(script);
        // Leaving by clicks afterwards shows that the stray click did not end the wait or upset
        // the later picks.
        script.click(4, 2).click(10, 9).click(15, 16).shot("closing").click(1, 1);
        RunResult run = runProgram(script, machineWith(true));
        EXPECT_TRUE(run.finished) << run.stopReason;
        EXPECT_EQ(run.shot("after"), run.shot("before")) << describeScreen(run.shot("after"));
        EXPECT_TRUE(textAt(run.shot("closing"), 1, 1, "Thank you for using ZL 2.0"));
    }
}

}  // namespace
}  // namespace zelkor::test
