// Display Lists with host names: each entry's whole path from the drive letter, over as many
// rows as it takes (the rows after the first from the fourth column), wide characters in two
// cells; pages of the entries that fit 16 rows; a path longer than a page cut in its middle;
// and the way out of a long list: Escape, the page before (b, B, Page Up), the mouse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/records.h"
#include "lists/display_rows.h"
#include "search/hand_catalog.h"
#include "support/fixture_tree.h"
#include "support/program_run.h"
#include "support/program_state.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

using Paths = std::vector<std::string>;

platform::MachineSetup hostNames(const FixtureTree& tree) {
    platform::MachineSetup setup = driveC(tree.root());
    setup.longNames = true;
    return setup;
}

// From the splash: the drive scanned, the files whose names hold a dot in list A, and Display
// Lists open on it.
Script displayEveryFile() {
    Script script;
    script.type(" ");
    scanDrive(script);
    search(script, 'P', {"."});
    return script.type("LD").type("A");
}

const std::string kPrompt = "<r> to revise, <b> back, <esc> end";

ExpectedRow promptRow(int row) { return displayRow(row, {{kPrompt, 0x71}, blanks(44 - 34, 0x70)}); }

TEST(HostDisplay, WholePathsGoOnInTheRowsBelowAndWideCharactersNeverStraddleTwo) {
    FixtureTree tree;
    const std::string wide18 = "写真写真写真写真写真写真写真写真写真";
    for (const std::string& name : {"a" + wide18 + "写.txt", std::string("projects/web/node_modules/json-schema-2019-09/meta/core.json"),
                                    std::string("Привет.md"), std::string("写真.txt"), std::string("動画.txt")}) {
        tree.file(name);
    }
    Script script = displayEveryFile();
    script.shot("page").type(" ").enter().escape();
    RunResult run = runToExit(script, hostNames(tree));

    const std::string core = "C:\\projects\\web\\node_modules\\json-schema-2019-09\\meta\\core.json";
    EXPECT_TRUE(rowsMatch(run.shot("page"), {
        // 4 + 36 cells: the last cell of the row is too narrow for the nineteenth wide character.
        displayRow(7, hostText("1  C:\\a" + wide18)),
        displayRow(8, hostText("   写.txt")),
        displayRow(9, hostText("2  " + core.substr(0, 41))),
        displayRow(10, hostText("   " + core.substr(41))),
        displayRow(11, hostText("3  C:\\Привет.md")),
        displayRow(12, hostText("4  C:\\写真.txt")),
        displayRow(13, hostText("5  C:\\動画.txt")),
        promptRow(14),
        displayRow(15, text("")),
        displayRow(23, text("")),
    }));
}

// The shown cells of an ASCII path cut as Display shows it: start, "…", end, and its 41-cell rows.
std::vector<std::string> rowsOfCut(const std::string& path, std::size_t head, std::size_t tail) {
    std::vector<std::string> cells;
    for (std::size_t i = 0; i < head; ++i) cells.push_back(path.substr(i, 1));
    cells.push_back("…");
    for (std::size_t i = path.size() - tail; i < path.size(); ++i) cells.push_back(path.substr(i, 1));
    std::vector<std::string> rows;
    for (std::size_t at = 0; at < cells.size(); at += 41) {
        std::string row;
        for (std::size_t i = at; i < at + 41 && i < cells.size(); ++i) row += cells[i];
        rows.push_back(row);
    }
    return rows;
}

TEST(HostDisplay, APathLongerThanAPageIsCutInItsMiddleAndHasThePageToItself) {
    FixtureTree tree;
    std::string directories;
    for (char level = 'a'; level < 'h'; ++level) directories += std::string(100, level) + "/";
    tree.file(directories + "end-of-the-name.txt");
    tree.file("short.txt");
    Script script = displayEveryFile();
    script.shot("long").type(" ").shot("short").type(" ").enter().escape();
    RunResult run = runToExit(script, hostNames(tree));

    std::string path = "C:\\" + directories + "end-of-the-name.txt";
    for (char& c : path) c = c == '/' ? '\\' : c;
    ASSERT_EQ(path.size(), 729u);
    // 16 rows of 41 cells: 327 of the start, "…", the last 328.
    std::vector<std::string> rows = rowsOfCut(path, 327, 328);
    ASSERT_EQ(rows.size(), 16u);
    EXPECT_NE(rows[7].find("…"), std::string::npos);
    EXPECT_EQ(rows[15].substr(rows[15].size() - 19), "end-of-the-name.txt");
    EXPECT_TRUE(rowsMatch(run.shot("long"), {displayRow(7, hostText("1  " + rows[0])), promptRow(23)}));
    for (std::size_t r = 1; r < rows.size(); ++r) {
        EXPECT_TRUE(rowsMatch(run.shot("long"), {displayRow(7 + static_cast<int>(r), hostText("   " + rows[r]))}));
    }
    EXPECT_TRUE(rowsMatch(run.shot("short"), {displayRow(7, hostText("1  C:\\short.txt")), promptRow(8)}));
}

// Twenty files of one row each: pages of fifteen and five.
class HostDisplayPages : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 1; i <= 20; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "file%02d.txt", i);
            tree.file(name);
        }
    }
    static std::string line(int number, int file) {
        char text[32];
        std::snprintf(text, sizeof text, "%-3dC:\\file%02d.txt", number, file);
        return text;
    }
    FixtureTree tree;
};

TEST_F(HostDisplayPages, BackShowsThePageBeforeWithItsDroppedEntriesAndEscapeLeavesTheList) {
    const struct {
        const char* key;
        Script& (*press)(Script&);
    } backKeys[] = {
        {"b", [](Script& s) -> Script& { return s.type("b"); }},
        {"B", [](Script& s) -> Script& { return s.type("B"); }},
        {"Page Up", [](Script& s) -> Script& { return s.key(Key::pageUp); }},
    };
    for (const auto& back : backKeys) {
        SCOPED_TRACE(back.key);
        Script script = displayEveryFile();
        script.shot("page 1").type("r").line("2").line("5").enter().shot("page 2");
        back.press(script).shot("page 1 again");
        back.press(script).shot("still page 1");  // there is none before the first
        script.escape().shot("out").enter().escape();
        RunResult run = runToExit(script, hostNames(tree));

        EXPECT_TRUE(rowsMatch(run.shot("page 1"), {displayRow(7, hostText(line(1, 1))), displayRow(21, hostText(line(15, 15))),
                                                   promptRow(22)}));
        // The revise dialog, closed, gave the console the window's blue: the page after it is
        // cleared in blue and written in black, as with short names.
        EXPECT_TRUE(rowsMatch(run.shot("page 2"), {displayRow(7, hostText(line(1, 16), 0x70, 0x71)),
                                                   displayRow(11, hostText(line(5, 20), 0x70, 0x71)),
                                                   displayRow(12, {{kPrompt, 0x71}, blanks(10, 0x71)}),
                                                   displayRow(13, text("", 0x71))}));
        for (const char* shot : {"page 1 again", "still page 1"}) {
            EXPECT_TRUE(rowsMatch(run.shot(shot), {
                displayRow(7, hostText(line(1, 1))), displayRow(8, hostText("2  (dropped)")),
                displayRow(9, hostText(line(3, 3))), displayRow(11, hostText("5  (dropped)")),
                displayRow(21, hostText(line(15, 15))), promptRow(22)})) << shot;
        }
        // Out at the list's pick, the dropped entries taken out; the rest of the list was never
        // shown again.
        EXPECT_TRUE(rowsMatch(run.shot("out"), {displayRow(7, text("Enter list to display")), displayRow(8, text("A "))}));
        ASSERT_EQ(listPaths().size(), 1u);
        EXPECT_EQ(listPaths()[0].size(), 18u);
        EXPECT_EQ(listPaths()[0][1], "C:\\file03.txt");
    }
}

TEST_F(HostDisplayPages, EscapeOnTheFirstPageLeavesAListWithNothingDroppedAsItWas) {
    Script script;
    script.type(" ");
    scanDrive(script);
    search(script, 'P', {"."});
    tagLists(script, "A");
    script.type("LD").type("A").escape().shot("out").enter().escape();
    RunResult run = runToExit(script, hostNames(tree));
    EXPECT_TRUE(rowsMatch(run.shot("out"), {displayRow(7, text("Enter list to display"))}));
    ASSERT_EQ(listPaths().size(), 1u);
    EXPECT_EQ(listPaths()[0].size(), 20u);
    EXPECT_EQ(catalog::listTagged[1], 1);  // not rebuilt, so still tagged
}

// With the mouse the page's question has Back beside Yes and No, and a right click ends the list.
TEST(HostDisplay, WithTheMouseBackIsAClickAndARightClickLeavesTheList) {
    Script script;
    script.click(40, 12).act([] {
        installCatalog({});
        catalog::foldedNames = 1;  // a catalog of host names
        std::vector<HandFile> files;
        for (int i = 1; i <= 20; ++i) files.push_back({"F" + std::to_string(100 + i), 0});
        installList(1, files);
    });
    script.click(24, 2).click(26, 5).click(35, 8).shot("page 1");  // Lists, Display, A
    script.click(47, 22).shot("page 2");                             // No: the next page
    script.click(51, 12).shot("back");                               // Back
    script.rightClick(60, 3).shot("out");                            // anywhere
    script.rightClick(44, 8);                                        // the pick: the dialog ends
    script.rightClick(26, 5);                                        // closes the Lists menu
    script.click(4, 2).click(10, 9).click(15, 16).click(1, 1);
    platform::MachineSetup setup = machineWith(true);
    setup.longNames = true;
    RunResult run = runProgram(script, setup);
    EXPECT_TRUE(run.finished) << run.stopReason;

    // Each page is cleared in the window's blue, which the pick's cursor window gave back, and
    // written in black.
    const std::string question = "revise?(Yes/No/Back) right click: end";
    EXPECT_TRUE(rowsMatch(run.shot("page 1"), {displayRow(7, hostText("1  C:\\F101", 0x70, 0x71)),
                                               displayRow(22, hostText(question, 0x70, 0x71))}));
    EXPECT_TRUE(rowsMatch(run.shot("page 2"), {displayRow(7, hostText("1  C:\\F116", 0x70, 0x71)),
                                               displayRow(12, hostText(question, 0x70, 0x71))}));
    EXPECT_TRUE(rowsMatch(run.shot("back"), {displayRow(7, hostText("1  C:\\F101", 0x70, 0x71)),
                                             displayRow(22, hostText(question, 0x70, 0x71))}));
    EXPECT_TRUE(textAt(run.shot("out"), 35, 7, "Enter list to display"));
    EXPECT_EQ(listOf(1).size(), 20u);
}

}  // namespace
}  // namespace zelkor::test
