/*
 * Runs the whole program through the Drop Lists and (Un) Tag Lists dialogs, by keyboard and by
 * mouse, and checks both the screens and the lists that remain. A run helper installs lettered
 * lists from inside the script, opens the dialog from the Lists menu, plays the test's keys or
 * clicks, then leaves the menu and the program. The screens come back in the run's result, but the
 * lists are read from the catalog's global tables once the run is over. So a test must read the
 * slots before it starts another run.
 */
#include <gtest/gtest.h>

#include <functional>

#include "search/hand_catalog.h"
#include "support/program_run.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

using Names = std::vector<std::string>;
using catalog::listTagged;

// Lists A.. with one entry each, named after their letters; tags as given.
void listsWithTags(std::vector<std::uint8_t> tags) {
    // With no tags the loop below adds nothing, which is how the "no lists" message is reached.
    installCatalog({});
    for (std::size_t i = 0; i < tags.size(); ++i) {
        // The letter is stored as the entry's name, so a list can still be recognised after it has
        // moved to another slot.
        std::string name(1, static_cast<char>('A' + i));
        installList(static_cast<std::int16_t>(i + 1), {{name, 0}}, tags[i]);
    }
}

// After the splash: the lists, then L and the item letter, then the keys (each at its own wait).
RunResult runKeys(std::vector<std::uint8_t> tags, const char* item,
                  const std::function<void(Script&)>& keys) {
    // The keys passed in must end the dialog themselves: the Escape sent after them is meant for
    // the Lists menu, and a dialog still open would take it instead.
    Script script;
    script.type("x").act([tags] { listsWithTags(tags); });
    script.type("l").type(item);
    keys(script);
    script.escape();  // closes the Lists menu
    RunResult run = runToExit(script, machineWith(false));
    return run;
}

// For each slot in use, its list's letter at the time it was made and its tag: "D+" is the
// former list D, tagged.
Names slotsNow() {
    Names out;
    // Slots count from 1 up to and including kMaxLists. Free slots are skipped, so the result
    // gives the lists in slot order but not their slot numbers.
    for (std::int16_t slot = 1; slot <= catalog::kMaxLists; ++slot) {
        if (catalog::listHead[slot] == nullptr) continue;
        out.push_back(std::string(catalog::listHead[slot]->name()) + (listTagged[slot] ? "+" : "-"));
    }
    return out;
}

// A row through the dialog window (columns 33-53): the Lists menu's shadow on row 9, the
// dialog's own shadow in column 32 below that.
ExpectedRow dialogRow(int row, Row interior) {
    // The interior must be exactly 19 cells: 31 + 1 cells put the left border in column 33, and
    // the right border then falls in column 53.
    Row r{blanks(31, 0x17), blanks(1, 0x07), {"│", 0x71}};
    r.insert(r.end(), interior.begin(), interior.end());
    r.insert(r.end(), {{"│", 0x71}, fill(0x17)});
    return {row, r};
}

Row line(std::string text, std::uint8_t rest) {
    // The width is taken before the text is moved from, and it counts bytes, so the text must be
    // ASCII of at most 19 characters. "List A <  --  >" has 15 and gets 4 blanks.
    int pad = 19 - static_cast<int>(text.size());
    return {{std::move(text), 0x70}, blanks(pad, rest)};
}

TEST(DropLists, TheDialogAsTheUserSeesItPassAfterPass) {
    RunResult run = runKeys({0, 0, 0}, "r", [](Script& s) {
        s.shot("first").type("b").shot("second").type("b").shot("third").enter();
    });
    // List n stands on row 11 + n, below two heading rows; a blank row and the bottom border
    // follow. With three lists that is rows 12 to 14, 15 and 16.
    EXPECT_TRUE(rowsMatch(run.shot("first"), {
        {9, {blanks(21, 0x17), blanks(10, 0x07), blanks(1, 0x17), {"┌─────", 0x71}, {"Drop Lists", 0x71},
             {"────┐", 0x71}, fill(0x17)}},
        dialogRow(10, line("List to drop:", 0x71)),
        dialogRow(11, line("(<cr> to exit)", 0x71)),
        dialogRow(12, line("List A <  --  >", 0x71)),
        dialogRow(13, line("List B <  --  >", 0x71)),
        dialogRow(14, line("List C <  --  >", 0x71)),
        dialogRow(15, line("", 0x71)),
        {16, {blanks(31, 0x17), blanks(1, 0x07), {"└───────────────────┘", 0x71}, fill(0x17)}},
        {17, {blanks(31, 0x17), blanks(21, 0x07), fill(0x17)}},
    }));
    // Each later pass is written on the last row and scrolled back into place; rows scrolled
    // in are blank in the text colour.
    EXPECT_TRUE(rowsMatch(run.shot("second"), {
        dialogRow(10, line("List to drop:", 0x71)),
        dialogRow(11, line("(<cr> to exit)", 0x70)),
        dialogRow(12, line("List A <  --  >", 0x70)),
        dialogRow(13, line("List B < drop >", 0x70)),
        dialogRow(14, line("List C <  --  >", 0x70)),
        dialogRow(15, line("", 0x70)),
        {16, {blanks(31, 0x17), blanks(1, 0x07), {"└───────────────────┘", 0x71}, fill(0x17)}},
    }));
    // The padding beside the heading stays 0x71 through the second pass and turns 0x70 in this
    // one.
    EXPECT_TRUE(rowsMatch(run.shot("third"), {
        dialogRow(10, line("List to drop:", 0x70)),
        dialogRow(13, line("List B <  --  >", 0x70)),
        dialogRow(15, line("", 0x70)),
    }));
    EXPECT_EQ(slotsNow(), (Names{"A-", "B-", "C-"}));  // B marked twice: nothing dropped
}

TEST(DropLists, MarkedListsGoWhenTheDialogEndsAndTheRestCloseUp) {
    struct DropCase {
        std::vector<std::uint8_t> tags;
        const char* keys;
        Names expected;
    };
    // Marks toggle, in either letter case, and a key that names no list ends the dialog. Escape
    // ends it too but cancels nothing: in the last case the marked list A is still dropped.
    const DropCase cases[] = {
        // D moves into slot 1 with its own tag; B stays in slot 2.
        {{1, 0, 1, 1}, "aC\r", {"D+", "B-"}},
        {{1, 0, 1, 1}, "\r", {"A+", "B-", "C+", "D+"}},
        {{0, 0, 0}, "cc1", {"A-", "B-", "C-"}},
        {{0, 1, 0}, "bad", {"C-"}},      // D names no list: the end
        {{0, 1, 0}, "ABCABCb ", {"A-", "C-"}},
        {{1}, "a\x1b", {}},
    };
    for (const DropCase& c : cases) {
        runKeys(c.tags, "r", [&c](Script& s) { s.type(c.keys); });
        EXPECT_EQ(slotsNow(), c.expected) << c.keys;
    }
}

TEST(TagLists, EachToggleTakesEffectAtOnceAndEndingMovesNothing) {
    struct TagCase {
        const char* item;
        std::vector<std::uint8_t> tags;
        const char* keys;
        Names expected;
    };
    // The items t and u, in either case, open the same toggling dialog. In "Bc9" B becomes tagged,
    // C loses its tag and 9 ends the dialog.
    const TagCase cases[] = {
        {"t", {1, 0}, "aa\r", {"A+", "B-"}},
        {"T", {1, 0}, "a\r", {"A-", "B-"}},
        {"u", {0, 0, 1}, "Bc9", {"A-", "B+", "C-"}},
        {"U", {0, 0, 1}, "abck", {"A+", "B+", "C-"}},
    };
    for (const TagCase& c : cases) {
        RunResult run = runKeys(c.tags, c.item, [&c](Script& s) { s.type(c.keys); });
        EXPECT_EQ(slotsNow(), c.expected) << c.item << " " << c.keys;
    }
    RunResult run = runKeys({1, 0}, "t", [](Script& s) { s.shot("first").type("b").shot("second").enter(); });
    EXPECT_TRUE(rowsMatch(run.shot("first"), {
        {9, {blanks(21, 0x17), blanks(10, 0x07), blanks(1, 0x17), {"┌───", 0x71}, {"(Un) Tag Lists", 0x71},
             {"──┐", 0x71}, fill(0x17)}},
        dialogRow(10, line("List to (un)tag:", 0x71)),
        dialogRow(12, line("List A <tagged>", 0x71)),
        dialogRow(13, line("List B <  --  >", 0x71)),
        dialogRow(14, line("", 0x71)),
        {15, {blanks(31, 0x17), blanks(1, 0x07), {"└───────────────────┘", 0x71}, fill(0x17)}},
    }));
    EXPECT_TRUE(rowsMatch(run.shot("second"), {dialogRow(13, line("List B <tagged>", 0x70))}));
}

TEST(TagLists, TenListsFillRowsNineToTwentyThree) {
    // The tenth list, J, is on row 12 + 9 = 21, which leaves the border on row 23 and the shadow
    // on row 24.
    RunResult run = runKeys({0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "t", [](Script& s) { s.shot("ten").enter(); });
    EXPECT_TRUE(rowsMatch(run.shot("ten"), {
        dialogRow(21, line("List J <tagged>", 0x71)),
        dialogRow(22, line("", 0x71)),
        {23, {blanks(31, 0x17), blanks(1, 0x07), {"└───────────────────┘", 0x71}, fill(0x17)}},
        {24, {blanks(31, 0x17), blanks(21, 0x07), blanks(25, 0x17), blanks(3, 0x11)}},  // the cursor window
    }));
}

TEST(MarkDialogs, NoListsIsSaidInRed) {
    for (const char* item : {"r", "t"}) {
        // Any lists would move the border down; with none it is on row 13. The space closes the
        // message, so that the helper's Escape reaches the menu.
        RunResult run = runKeys({}, item, [](Script& s) { s.shot("none").type(" "); });
        EXPECT_TRUE(rowsMatch(run.shot("none"), {
            dialogRow(10, {{"no lists", 0x74}, blanks(11, 0x71)}),
            dialogRow(12, {blanks(19, 0x71)}),
            {13, {blanks(31, 0x17), blanks(1, 0x07), {"└───────────────────┘", 0x71}, fill(0x17)}},
        })) << item;
    }
}

// With a mouse: Lists, then the item's row in the Lists menu, then the clicks.
RunResult runClicks(std::vector<std::uint8_t> tags, int menuRow, const std::function<void(Script&)>& clicks) {
    Script script;
    script.click(40, 12).act([tags] { listsWithTags(tags); });
    // Menu row 6 opens the tag dialog and row 7 the drop dialog. As with keys, the clicks must
    // leave the dialog closed before the right click below.
    script.click(24, 2).click(26, menuRow);
    clicks(script);
    script.rightClick(26, 5);  // closes the Lists menu
    script.click(4, 2).click(10, 9).click(15, 16).click(1, 1);
    RunResult run = runProgram(script, machineWith(true));
    EXPECT_TRUE(run.finished) << run.stopReason;
    return run;
}

TEST(MarkDialogs, AClickAnywhereAlongAListsLineTogglesIt) {
    RunResult run = runClicks({0, 0, 0}, 6, [](Script& s) {
        // Columns 33 and 53 are the dialog's borders, and clicks there count as well. B is toggled
        // twice and ends untagged; the click on blank row 15 ends the dialog.
        s.click(40, 12).click(33, 14).click(53, 13).click(45, 13).shot("toggled").click(45, 15);
    });
    EXPECT_TRUE(textAt(run.shot("toggled"), 34, 12, "List A <tagged>"));
    EXPECT_TRUE(textAt(run.shot("toggled"), 34, 13, "List B <  --  >"));
    EXPECT_TRUE(textAt(run.shot("toggled"), 34, 14, "List C <tagged>"));
    EXPECT_EQ(slotsNow(), (Names{"A+", "B-", "C+"}));
}

TEST(MarkDialogs, ClicksOffTheListLinesEndTheDialog) {
    struct EndCase {
        int column, row, button;
    };
    // Rows 9 and 16 are the borders, 10 and 11 the headings, 15 the blank row. The last case
    // clicks on A's own line with button 1, which ends the dialog without tagging A.
    for (EndCase c : {EndCase{40, 9, 0}, EndCase{40, 10, 0}, EndCase{40, 11, 0}, EndCase{40, 15, 0},
                      EndCase{40, 16, 0}, EndCase{40, 12, 1}}) {
        RunResult run = runClicks({0, 0, 0}, 6, [c](Script& s) {
            // B is tagged first, to show that the ending click does not undo it.
            s.click(40, 13).click(c.column, c.row, c.button).shot("after");
        });
        EXPECT_FALSE(textAt(run.shot("after"), 37, 9, "(Un) Tag Lists")) << c.row << " " << c.button;
        EXPECT_EQ(slotsNow(), (Names{"A-", "B+", "C-"})) << c.row << " " << c.button;
    }
}

TEST(MarkDialogs, DropByClicksThenCompaction) {
    // A and B are marked, C is marked and unmarked, and row 16 is the blank row below four lists.
    // The gaps are filled from the end: D goes to slot 1, then C to slot 2, each keeping its tag.
    runClicks({0, 1, 1, 0}, 7, [](Script& s) { s.click(40, 12).click(40, 13).click(40, 14).click(40, 14).click(40, 16); });
    EXPECT_EQ(slotsNow(), (Names{"D-", "C+"}));
}

}  // namespace
}  // namespace zelkor::test
