// A break (the break key, SIGTERM, SIGHUP) in the middle of long work: a deletion finishes the
// file in hand and stops before the next; a report is written whole first; a scan stops at once.
// Whatever it interrupts, no file is left half wiped and no file after it is touched.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "support/fixture_tree.h"
#include "support/program_run.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

// Five files of four records each, erased in name order.
const std::vector<std::string> kFiles = {"F1.DAT", "F2.DAT", "F3.DAT", "F4.DAT", "F5.DAT"};

void makeFiles(const FixtureTree& tree) {
    for (const std::string& name : kFiles) tree.file(name, std::string(4 * 2048 - 7, name[1]));
    tree.file("KEEP.TXT");
}

struct BreakCase {
    const char* name;
    int status;
    bool secure;
};

void PrintTo(const BreakCase& c, std::ostream* out) { *out << c.name; }

class BreakInDeletion : public ::testing::TestWithParam<BreakCase> {};

TEST_P(BreakInDeletion, TheFileInHandIsFinishedAndNoLaterFileIsTouched) {
    const BreakCase& c = GetParam();
    FixtureTree tree;
    makeFiles(tree);
    const auto before = tree.snapshot();
    Script script;
    script.type(" ");
    scanDrive(script);
    if (c.secure) script.type("FMS").escape().escape();
    search(script, 'F', {"F"});
    tagLists(script, "A");
    script.type("FD").breakWhileFileInHand(2, c.status).type("Y");
    exitFromMenuBar(script);  // never reached
    RunResult run = runProgram(script, driveC(tree.root()));

    EXPECT_FALSE(run.finished);
    EXPECT_EQ(run.status, c.status) << run.stopReason;
    // F1 and F2 (the file in hand when the break came) are gone; the rest are as they were.
    auto expected = before;
    std::erase_if(expected, [](const auto& file) { return file.first == "F1.DAT" || file.first == "F2.DAT"; });
    EXPECT_EQ(tree.snapshot(), expected);
    if (c.status == 130) {
        EXPECT_TRUE(screenShows(run.finalScreen, "^C")) << describeScreen(run.finalScreen);
    }
}

INSTANTIATE_TEST_SUITE_P(Breaks, BreakInDeletion, ::testing::Values(
    BreakCase{"BreakKeyPlain", 130, false}, BreakCase{"BreakKeySecure", 130, true},
    BreakCase{"TermSecure", 143, true}, BreakCase{"HangUpSecure", 129, true}),
    [](const auto& param) { return std::string(param.param.name); });

// A break with many wipes in flight: they are run side by side, each is finished whole and
// erased, and no later file is touched: every file is gone or byte for byte as it was.
TEST(BreakInDeletionWithWipes, TheWipesInFlightAreFinishedWholeAndNoLaterFileIsTouched) {
    FixtureTree tree;
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "W%02d.DAT", i);
        names.push_back(name);
        tree.file(name, std::string(64 * 1024 + static_cast<std::size_t>(i), static_cast<char>('a' + i % 26)));
    }
    const auto before = tree.snapshot();
    Script script;
    script.type(" ");
    scanDrive(script);
    script.type("FMS").escape().escape();
    search(script, 'F', {"W"});
    tagLists(script, "A");
    script.type("FD").breakWhileFileInHand(30, 143).type("Y");
    exitFromMenuBar(script);  // never reached
    RunResult run = runProgram(script, driveC(tree.root()));

    EXPECT_EQ(run.status, 143) << run.stopReason;
    auto expected = before;
    std::erase_if(expected, [&](const auto& file) { return file.first < names[30]; });
    EXPECT_EQ(tree.snapshot(), expected);
}

// A break that came during the last file of a list waits no further than the next key the
// program reads: here the "press any key" of the dialog, before anything else is done.
TEST(BreakInDeletionEnd, ABreakDuringTheLastFileEndsTheRunAtTheNextWait) {
    FixtureTree tree;
    makeFiles(tree);
    Script script;
    script.type(" ");
    scanDrive(script);
    search(script, 'F', {"F"});
    tagLists(script, "A");
    script.type("FD").breakWhileFileInHand(5, 143).type("Y").shot("never");
    exitFromMenuBar(script);
    RunResult run = runProgram(script, driveC(tree.root()));
    EXPECT_EQ(run.status, 143) << run.stopReason;
    EXPECT_TRUE(run.shots.empty()) << "the program waited on after the break";
    for (const std::string& name : kFiles) EXPECT_FALSE(tree.exists(name)) << name;
    EXPECT_TRUE(tree.exists("KEEP.TXT"));
}

// The report is one file: a break while it is written lets it be written whole, then ends the
// run before the next key is read.
TEST(BreakInReport, TheReportIsWrittenWholeFirst) {
    FixtureTree tree, out;
    makeFiles(tree);
    Script script;
    script.type(" ");
    scanDrive(script);
    search(script, 'F', {"F"});
    tagLists(script, "A");
    script.type("FT").breakWhileFileInHand(1, 130).line("D:\\REPORT.TXT").shot("never");
    exitFromMenuBar(script);
    RunResult run = runProgram(script, machineWith(false, {{'C', tree.root()}, {'D', out.root()}}));
    EXPECT_EQ(run.status, 130) << run.stopReason;
    EXPECT_TRUE(run.shots.empty());
    EXPECT_EQ(out.contents("REPORT.TXT"),
              "C:\\F1.DAT\r\nC:\\F2.DAT\r\nC:\\F3.DAT\r\nC:\\F4.DAT\r\nC:\\F5.DAT\r\n");
}

// A scan changes nothing: a break while its counts run ends the run at once, before the scan
// is done and before any key is read.
TEST(BreakInScan, EndsTheRunAtOnce) {
    FixtureTree tree;
    for (int d = 0; d < 20; ++d) tree.file("D" + std::to_string(d) + "/FILE.TXT");
    const auto before = tree.wholeTree();
    Script script;
    script.type(" ").type("FS").breakAtScreenWrite(50, 129).type("C").shot("never");
    exitFromMenuBar(script);
    RunResult run = runProgram(script, driveC(tree.root()));
    EXPECT_EQ(run.status, 129) << run.stopReason;
    EXPECT_TRUE(run.shots.empty());
    EXPECT_TRUE(screenShows(run.finalScreen, "scanning--> C:\\")) << describeScreen(run.finalScreen);
    EXPECT_FALSE(screenShows(run.finalScreen, "done....")) << describeScreen(run.finalScreen);
    EXPECT_EQ(tree.wholeTree(), before);
}

}  // namespace
}  // namespace zelkor::test
