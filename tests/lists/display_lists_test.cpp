#include <gtest/gtest.h>

#include <functional>

#include "lists/display_rows.h"
#include "search/hand_catalog.h"
#include "support/program_run.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

using Names = std::vector<std::string>;
using catalog::listTagged;

// After the splash: an empty catalog (so the Lists menu opens), the lists of setUp, then L and
// D for Display Lists.
Script displayScript(std::function<void()> setUp) {
    Script script;
    script.type("x").act([setUp] {
        installCatalog({});
        setUp();
    });
    return script.type("ld");
}

RunResult runToEnd(Script& script, bool mouse = false) {
    if (!mouse) script.escape();  // closes the Lists menu
    RunResult run = runToExit(script, machineWith(mouse));
    return run;
}

// Files F01..F18 in directories 0..4 in turn; F03 and F17 (the one after the fifteenth shown
// file) are erased.
std::vector<HandFile> eighteenFiles() {
    std::vector<HandFile> files;
    for (int i = 1; i <= 18; ++i) {
        char name[4];
        std::snprintf(name, sizeof name, "F%02d", i);
        files.push_back({name, static_cast<std::int16_t>(i % 5),
                         static_cast<std::uint8_t>(i == 3 || i == 17 ? 1 : 0)});
    }
    return files;
}

TEST(DisplayLists, SixteenShownEntriesArePagesOfFifteenAndOne) {
    Script script = displayScript([] { installList(1, eighteenFiles(), 1); });
    script.shot("pick").type("a").shot("page 1").type(" ").shot("page 2").type("x").shot("pick again").enter();
    RunResult run = runToEnd(script);

    EXPECT_TRUE(rowsMatch(run.shot("pick"), {
        {6, {blanks(21, 0x17), blanks(1, 0x07), {"│(", 0x71}, {"U", 0x70}, {"n)", 0x71}, {"T", 0x70},
             {"ag │", 0x71}, blanks(1, 0x17), {"┌────────────────", 0x71}, {"Display Lists", 0x71},
             {"───────────────┐", 0x71}, fill(0x17)}},
        // The first clear is made in the window's own blue; the texts are black.
        displayRow(7, {{"Enter list to display", 0x70}, blanks(23, 0x71)}),
        displayRow(8, {{"A ", 0x70}, blanks(42, 0x71)}),
        displayRow(9, {{"(<cr> to exit):", 0x70}, blanks(29, 0x71)}),
        displayRow(10, {blanks(44, 0x71)}),
    }));

    const char* const paths[] = {"C:\\", "C:\\DOS\\", "C:\\WORK\\", "C:\\OLD\\", "ORK\\PROJECTS\\ARCHIVE\\2019\\"};
    const int page1[] = {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};  // F03 is not shown
    const auto& p1 = run.shot("page 1");
    for (int n = 1; n <= 15; ++n) {
        int f = page1[n - 1];
        char line[64];
        std::snprintf(line, sizeof line, "%-3d%sF%02d", n, paths[f % 5], f);
        EXPECT_TRUE(rowsMatch(p1, {displayRow(6 + n, text(line))}));
    }
    EXPECT_TRUE(rowsMatch(p1, {
        displayRow(22, {{"<r> to revise", 0x71}, blanks(31, 0x70)}),
        displayRow(23, text("")),
        {24, {blanks(32, 0x17), blanks(1, 0x07), {"└────────────────────────────────────────────┘", 0x71},
              blanks(1, 0x11)}},
    }));

    EXPECT_TRUE(rowsMatch(run.shot("page 2"), {
        displayRow(7, text("1  C:\\OLD\\F18")),  // F17 is erased
        displayRow(8, {{"<r> to revise", 0x71}, blanks(31, 0x70)}),
        displayRow(9, text("")),
    }));
    // Back at the pick after the last page, cleared in black this time.
    EXPECT_TRUE(rowsMatch(run.shot("pick again"), {
        displayRow(8, text("A ")),
        displayRow(9, text("(<cr> to exit):")),
    }));
    EXPECT_EQ(listOf(1).size(), 18u);
    EXPECT_EQ(listTagged[1], 1);  // nothing dropped: no rebuild
}

TEST(DisplayLists, FifteenEntriesAreOnePage) {
    Script script = displayScript([] {
        std::vector<HandFile> files = eighteenFiles();
        files.resize(16);  // fifteen shown, F03 erased
        installList(1, files);
    });
    script.type("a").shot("page").type(" ").shot("after").enter();
    RunResult run = runToEnd(script);
    EXPECT_TRUE(textAt(run.shot("page"), 35, 21, "15 C:\\DOS\\F16"));
    EXPECT_TRUE(textAt(run.shot("page"), 35, 22, "<r> to revise"));
    EXPECT_TRUE(textAt(run.shot("after"), 35, 7, "Enter list to display"));
}

TEST(DisplayLists, DropNumbersCountOnlyShownEntriesAndIgnoreOutOfRangeOnes) {
    Script script = displayScript([] {
        installList(1, {{"E1", 0}, {"E2", 1, 1}, {"E3", 2}, {"E4", 3}, {"E5", 0}}, 1);
    });
    script.type("a").shot("page").type("r").shot("dialog");
    script.line("0").line("-1").line("5").shot("ignored");  // the page shows four
    script.line(" 3").shot("dropped").line("3").enter();     // the same entry twice, then the end
    script.shot("pick").enter();
    RunResult run = runToEnd(script);

    EXPECT_TRUE(rowsMatch(run.shot("page"), {
        displayRow(7, text("1  C:\\E1")),
        displayRow(8, text("2  C:\\WORK\\E3")),  // E2 is erased: no line, no number
        displayRow(9, text("3  C:\\OLD\\E4")),
        displayRow(10, text("4  C:\\E5")),
        displayRow(11, {{"<r> to revise", 0x71}, blanks(31, 0x70)}),
        displayRow(12, text("")),
    }));
    auto besideTheDialog = [](int row, Row dialog, Segment atColumn34) {
        Row r{blanks(15, 0x17)};
        r.insert(r.end(), dialog.begin(), dialog.end());
        r.push_back(atColumn34);
        r.insert(r.end(), {blanks(44, 0x70), {"│", 0x71}, fill(0x17)});
        return ExpectedRow{row, r};
    };
    EXPECT_TRUE(rowsMatch(run.shot("dialog"), {
        besideTheDialog(12, {{"╒═", 0x71}, {"drop number...?", 0x70}, {"╕", 0x71}}, {"│", 0x71}),
        besideTheDialog(13, {{"│", 0x71}, blanks(16, 0x71), {"│", 0x71}}, blanks(1, 0x07)),
        besideTheDialog(15, {{"│", 0x71}, blanks(16, 0x71), {"│", 0x71}}, blanks(1, 0x07)),
        besideTheDialog(16, {{"╘════════════════╛", 0x71}}, blanks(1, 0x07)),
        {17, {blanks(16, 0x17), blanks(18, 0x07), blanks(44, 0x70), {"│", 0x71}, fill(0x17)}},
    }));
    EXPECT_TRUE(textAt(run.shot("ignored"), 17, 13, "-1              "));
    EXPECT_TRUE(textAt(run.shot("ignored"), 17, 14, "5               "));
    EXPECT_TRUE(textAt(run.shot("dropped"), 17, 13, " 3              "));
    EXPECT_TRUE(textAt(run.shot("dropped"), 17, 14, "dropped #3      "));
    EXPECT_TRUE(textAt(run.shot("dropped"), 35, 9, "3  C:\\OLD\\E4")) << "the page is not redrawn";

    // One rebuild after the last page: E4 is gone, the erased E2 stays, the tag is cleared.
    EXPECT_TRUE(textAt(run.shot("pick"), 35, 8, "A "));
    EXPECT_EQ(listOf(1), (Names{"E1@0", "E2@1*", "E3@2", "E5@0"}));
    EXPECT_EQ(listTagged[1], 0);
}

TEST(DisplayLists, TextThatIsNoNumberClosesTheDropDialogAndMarksNothing) {
    for (const char* typed : {"x3", "", "3 ", "99999"}) {
        Script script = displayScript([] { installList(1, {{"E1", 0}, {"E2", 1}}, 1); });
        script.type("a").type("r").line(typed).shot("after").enter();
        RunResult run = runToEnd(script);
        EXPECT_TRUE(textAt(run.shot("after"), 35, 7, "Enter list to display")) << typed;
        EXPECT_EQ(listOf(1), (Names{"E1@0", "E2@1"})) << typed;
        EXPECT_EQ(listTagged[1], 1) << typed << ": no drop, no rebuild";
    }
}

TEST(DisplayLists, OnlyRAnswersTheReviseQuestion) {
    for (const char* key : {"r", "R"}) {
        Script script = displayScript([] { installList(1, {{"E1", 0}}); });
        script.type("a").type(key).shot("dialog").enter().enter();
        RunResult run = runToEnd(script);
        EXPECT_TRUE(textAt(run.shot("dialog"), 18, 12, "drop number...?")) << key;
    }
    for (const char* key : {" ", "y", "\r", "\x1b"}) {
        Script script = displayScript([] { installList(1, {{"E1", 0}}); });
        script.type("a").type(key).shot("after").enter();
        RunResult run = runToEnd(script);
        EXPECT_TRUE(textAt(run.shot("after"), 35, 7, "Enter list to display")) << int(key[0]);
    }
}

TEST(DisplayLists, AnEmptyPageFollowsWhenOnlyErasedEntriesAreLeft) {
    Script script = displayScript([] {
        std::vector<HandFile> files = eighteenFiles();
        files.resize(17);  // fifteen shown, then the erased F17
        installList(1, files);
    });
    script.type("a").type(" ").shot("empty page").type("r").line("1").enter().shot("after").enter();
    RunResult run = runToEnd(script);
    EXPECT_TRUE(rowsMatch(run.shot("empty page"), {
        displayRow(7, {{"<r> to revise", 0x71}, blanks(31, 0x70)}),
    }));
    EXPECT_FALSE(textAt(run.shot("after"), 17, 13, "dropped"));
    EXPECT_EQ(listOf(1).size(), 17u);  // the page had no number to take
}

TEST(DisplayLists, NoListsIsSaidInRed) {
    Script script = displayScript([] {});
    script.shot("none").type("q").shot("after");
    RunResult run = runToEnd(script);
    EXPECT_TRUE(rowsMatch(run.shot("none"), {
        displayRow(7, {{"there are no lists", 0x74}, blanks(26, 0x71)}),
    }));
    // The key that ends the wait is left for the Lists menu, where Q closes it.
    EXPECT_FALSE(textAt(run.shot("after"), 26, 4, "Lists"));
}

TEST(DisplayLists, PicksOutsideTheListsInUseEndTheDialog) {
    for (const char* key : {"\r", "1", "c", "K", "@", "["}) {
        Script script = displayScript([] {
            installList(1, {{"E1", 0}});
            installList(2, {{"E2", 0}});
        });
        script.type(key).shot("after");
        RunResult run = runToEnd(script);
        EXPECT_TRUE(textAt(run.shot("after"), 24, 5, "Display")) << key;
        EXPECT_FALSE(textAt(run.shot("after"), 51, 6, "Display Lists")) << key;
    }
}

TEST(DisplayLists, DroppingEveryEntryFreesTheSlotForTheLastList) {
    Script script = displayScript([] {
        installList(1, {{"A1", 0}});
        installList(2, {{"B1", 0}}, 1);
        installList(3, {{"C1", 0}}, 1);
    });
    script.type("a").type("r").line("1").enter().shot("pick").enter();
    RunResult run = runToEnd(script);
    // Closing the drop-number window gave the console the display window's blue again, so the
    // pick screen is cleared in blue.
    EXPECT_TRUE(rowsMatch(run.shot("pick"), {displayRow(8, {{"A B ", 0x70}, blanks(40, 0x71)})}));
    EXPECT_EQ(listOf(1), Names{"C1@0"});
    EXPECT_EQ(listOf(2), Names{"B1@0"});
    EXPECT_EQ(listsInUse(), 2);
    EXPECT_EQ(listTagged[1], 1);  // the moved list keeps its tag
}

TEST(DisplayLists, DroppingTheOnlyListEndsTheDialog) {
    Script script = displayScript([] { installList(1, {{"A1", 0}, {"A2", 1}}); });
    script.type("a").type("r").line("1").line("2").enter().shot("after");
    RunResult run = runToEnd(script);
    EXPECT_FALSE(textAt(run.shot("after"), 51, 6, "Display Lists"));
    EXPECT_TRUE(textAt(run.shot("after"), 24, 5, "Display"));
    EXPECT_EQ(listsInUse(), 0);
}

TEST(DisplayLists, EveryListShownAfterADropIsRebuiltAndUntagged) {
    std::uint8_t tagOfBAfterFirstShow = 9;
    Script script = displayScript([] {
        installList(1, {{"A1", 0}, {"A2", 1}}, 1);
        installList(2, {{"B1", 0}, {"B2", 1}}, 1);
    });
    script.type("b").type(" ").act([&] { tagOfBAfterFirstShow = listTagged[2]; });
    script.type("a").type("r").line("2").enter();  // drops A2
    script.type("b").type(" ").enter();            // nothing dropped from B this time
    RunResult run = runToEnd(script);
    EXPECT_EQ(tagOfBAfterFirstShow, 1);  // shown before any drop: kept
    EXPECT_EQ(listOf(1), Names{"A1@0"});
    EXPECT_EQ(listOf(2), (Names{"B1@0", "B2@1"}));
    EXPECT_EQ(listTagged[1], 0);
    EXPECT_EQ(listTagged[2], 0);
}

TEST(DisplayLists, ClicksPickListsAndAnswerTheReviseQuestion) {
    Script script;
    script.click(40, 12).act([] {
        installCatalog({});
        installList(1, {{"A1", 0}, {"A2", 1}}, 1);
        installList(2, {{"B1", 0}}, 1);
        installList(3, {{"C1", 0}});
    });
    script.click(24, 2).click(26, 5).shot("pick");  // Lists, Display
    script.click(36, 8).shot("page A");             // the blank after A
    script.click(44, 9).shot("dialog");             // Yes, on row count + 7
    script.line("2").enter();
    script.click(37, 8).shot("page B");             // B
    script.click(42, 8).shot("pick 2");             // revise row, not on Yes: next page
    script.click(39, 8).shot("page C");             // C
    script.rightClick(44, 8);                       // a right click is no
    script.click(41, 8).shot("past the last");      // past the letters: the dialog ends
    script.rightClick(26, 5);                       // closes the Lists menu
    script.click(4, 2).click(10, 9).click(15, 16).click(1, 1);
    RunResult run = runProgram(script, machineWith(true));
    EXPECT_TRUE(run.finished) << run.stopReason;

    EXPECT_TRUE(rowsMatch(run.shot("pick"), {
        displayRow(7, {{"Enter list to display", 0x70}, blanks(23, 0x71)}),
        displayRow(8, {{"A B C ", 0x70}, blanks(38, 0x71)}),
        displayRow(9, {blanks(44, 0x71)}),
        // The cursor window in the bottom left corner while the pointer is in use.
        {24, {blanks(3, 0x11), blanks(29, 0x17), blanks(1, 0x07),
              {"└────────────────────────────────────────────┘", 0x71}, blanks(1, 0x11)}},
    }));
    // Closing the pick's cursor window gave the console the window's blue: the page is cleared
    // in blue and written in black.
    EXPECT_TRUE(rowsMatch(run.shot("page A"), {
        displayRow(7, {{"1  C:\\A1", 0x70}, blanks(36, 0x71)}),
        displayRow(8, {{"2  C:\\DOS\\A2", 0x70}, blanks(32, 0x71)}),
        displayRow(9, {{"revise?(Yes/No)", 0x70}, blanks(29, 0x71)}),
    }));
    EXPECT_TRUE(textAt(run.shot("dialog"), 18, 12, "drop number...?"));
    EXPECT_TRUE(textAt(run.shot("page B"), 35, 7, "1  C:\\B1"));
    EXPECT_TRUE(textAt(run.shot("pick 2"), 35, 8, "A B C "));
    EXPECT_TRUE(textAt(run.shot("page C"), 35, 7, "1  C:\\C1"));
    EXPECT_FALSE(textAt(run.shot("past the last"), 51, 6, "Display Lists"));
    EXPECT_EQ(listOf(1), Names{"A1@0"});
    EXPECT_EQ(listTagged[1], 0);
    EXPECT_EQ(listTagged[2], 0);  // shown after the drop: rebuilt
}

TEST(DisplayLists, ClickColumnsOfTheLetterRow) {
    struct ClickCase {
        int column;
        bool opensA;
    };
    for (ClickCase c : {ClickCase{35, true}, ClickCase{36, true}, ClickCase{34, false}, ClickCase{37, false}}) {
        Script script;
        script.click(40, 12).act([] {
            installCatalog({});
            installList(1, {{"A1", 0}});
        });
        script.click(24, 2).click(26, 5).click(c.column, 8).shot("after");
        RunResult run = runProgram(script, machineWith(true));
        EXPECT_EQ(textAt(run.shot("after"), 35, 7, "1  C:\\A1"), c.opensA) << c.column;
    }
}

TEST(DisplayLists, OnlyYesOnTheReviseRowOpensTheDropDialog) {
    const std::pair<int, bool> cases[] = {{42, false}, {43, true}, {45, true}, {46, false}, {49, false}};
    for (auto [column, opens] : cases) {
        Script script;
        script.click(40, 12).act([] {
            installCatalog({});
            installList(1, {{"A1", 0}});
        });
        script.click(24, 2).click(26, 5).click(35, 8).click(column, 8).shot("after");
        RunResult run = runProgram(script, machineWith(true));
        EXPECT_EQ(textAt(run.shot("after"), 18, 12, "drop number...?"), opens) << column;
    }
}

}  // namespace
}  // namespace zelkor::test
