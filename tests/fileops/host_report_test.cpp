// Text File Output with host names (--long-names): a report for the shell. Its name is a host
// path, absolute or relative to the directory the program was started from, its last component
// never followed; its lines are absolute host paths ended by LF; a path holding a line end, or
// one the host can no longer name, is left out and counted in the window.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "files_menu_cells.h"
#include "shell/screens.h"
#include "support/fixture_tree.h"
#include "support/log_lines.h"
#include "support/program_run.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

constexpr std::uint8_t kWindow = 0x71;  // blue on light grey

// A row of the Text File Output window's interior (screen rows 11-14).
ExpectedRow outputRow(int row, const std::string& text) {
    return {row, besideFilesMenu(row, {blanks(8, 0x17), {"│", kWindow}, {text, kWindow},
                                       blanks(30 - static_cast<int>(text.size()), kWindow), {"│", kWindow},
                                       blanks(1, 0x07), fill(0x17)})};
}

// The whole screen with the window open over the Files menu, its four interior rows given.
::testing::AssertionResult outputScreenIs(const platform::ScreenImage& shot, const std::vector<std::string>& interior) {
    std::vector<ExpectedRow> rows = {barRow1(), barRow2(), blueRow(3)};
    for (int row = 4; row <= 9; ++row) rows.push_back({row, besideFilesMenu(row, {fill(0x17)})});
    rows.push_back({10, besideFilesMenu(10, {blanks(8, 0x17), {"┌───────", kWindow}, {"Text File Output", kWindow},
                                             {"───────┐", kWindow}, fill(0x17)})});
    for (int row = 11; row <= 14; ++row) rows.push_back(outputRow(row, interior[static_cast<std::size_t>(row - 11)]));
    rows.push_back({15, {blanks(28, 0x17), {"└──────────────────────────────┘", kWindow}, blanks(1, 0x07), fill(0x17)}});
    rows.push_back({16, {blanks(29, 0x17), blanks(32, 0x07), fill(0x17)}});
    for (int row = 17; row <= 23; ++row) rows.push_back(blueRow(row));
    for (int row = 24; row <= 25; ++row) rows.push_back({row, {blanks(77, 0x17), blanks(3, 0x11)}});
    for (const ExpectedRow& row : rows) {
        auto result = rowMatches(shot, row.row, row.segments);
        if (!result) return result << " (row " << row.row << ")";
    }
    return ::testing::AssertionSuccess();
}

class HostReport : public ::testing::Test {
protected:
    void SetUp() override {
        tree.file("a.log");
        tree.file("docs/Read me.log");
        tree.file("keep.txt");
    }

    // Host names, drive C the tree, started from out's directory.
    platform::MachineSetup machine() const {
        platform::MachineSetup setup = driveC(tree.root());
        setup.longNames = true;
        setup.startDirectory = out.root();
        return setup;
    }

    // Scan, list A the .log files, tagged; then Files, Text file output.
    Script reportScript() const {
        Script script;
        script.type(" ");
        scanDrive(script);
        search(script, 'E', {"log"});
        tagLists(script, "A");
        return script.type("FT");
    }

    std::string expectedReport() const { return tree.hostPath("a.log") + "\n" + tree.hostPath("docs/Read me.log") + "\n"; }

    FixtureTree tree, out;
};

TEST_F(HostReport, ARelativeNameStartsFromTheStartDirectoryAndTheLinesAreHostPathsEndedByLF) {
    out.directory("reports");
    Script script = reportScript();
    script.line("reports/week.txt").shot("closed").escape();
    RunResult run = runToExit(script, machine());

    EXPECT_EQ(out.contents("reports/week.txt"), expectedReport());
    // Nothing is said: the dialog closes and the Files menu waits.
    EXPECT_TRUE(rowsMatch(run.shot("closed"), {{11, {filesMenuCells(11)[0], filesMenuCells(11)[1], fill(0x17)}},
                                               {12, {fill(0x17)}}}));
}

// An absolute name is taken as it is, and the log names the report where it was written.
TEST_F(HostReport, AnAbsoluteNameIsTakenAsItIsAndTheLogSaysWhereTheReportWent) {
    if (!pythonPresent()) GTEST_SKIP() << "python3 is not installed";
    FixtureTree elsewhere;
    Script script = reportScript();
    script.line(elsewhere.hostPath("r.txt")).escape();
    platform::MachineSetup setup = machine();
    setup.logFile = out.hostPath("zelkor.log");
    runToExit(script, setup);

    EXPECT_EQ(elsewhere.contents("r.txt"), expectedReport());
    EXPECT_FALSE(out.exists("r.txt"));
    std::vector<std::string> events = logEvents(setup.logFile);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], "{\"event\": \"report\", \"lines\": 2, \"name\": " + quoted(elsewhere.hostPath("r.txt")) +
                             ", \"path\": " + quoted(elsewhere.hostPath("r.txt")) + "}");
}

TEST_F(HostReport, AnExistingFileIsAskedAboutAndReplacedWholeOnlyOnY) {
    for (const char* answer : {"y", "n"}) {
        SCOPED_TRACE(answer);
        out.file("old.txt", "an old report that is longer than the new one will be, by a good deal\r\n");
        chmod(out.hostPath("old.txt").c_str(), 0640);
        Script script = reportScript();
        script.line("old.txt").shot("question").type(answer).escape();
        RunResult run = runToExit(script, machine());
        EXPECT_TRUE(outputScreenIs(run.shot("question"), {"Enter output filename", "old.txt", "File exists,", "overwrite(y/n)"}));
        if (*answer == 'y') {
            EXPECT_EQ(out.contents("old.txt"), expectedReport());
        } else {
            EXPECT_EQ(out.contents("old.txt"), "an old report that is longer than the new one will be, by a good deal\r\n");
        }
        struct stat st {};
        ASSERT_EQ(stat(out.hostPath("old.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        EXPECT_EQ(out.entryCount(""), 1u);  // nothing left beside it
    }
}

// A link in the last component is never followed: it is asked about as a name that is there and
// then refused, and what it leads to stays as it was. Links on the way are the host's to follow.
TEST_F(HostReport, ALinkInTheLastComponentIsRefusedAndOneOnTheWayIsFollowed) {
    out.file("target.txt", "not to be touched");
    ASSERT_EQ(symlink("target.txt", out.hostPath("link.txt").c_str()), 0);
    ASSERT_EQ(symlink("nowhere.txt", out.hostPath("dangling.txt").c_str()), 0);
    out.directory("real");
    ASSERT_EQ(symlink("real", out.hostPath("via").c_str()), 0);
    for (const char* name : {"link.txt", "dangling.txt"}) {
        SCOPED_TRACE(name);
        Script script = reportScript();
        script.line(name).shot("question").type("y").shot("refused").type(" ").escape();
        RunResult run = runToExit(script, machine());
        EXPECT_TRUE(outputScreenIs(run.shot("question"), {"Enter output filename", name, "File exists,", "overwrite(y/n)"}));
        EXPECT_TRUE(outputScreenIs(run.shot("refused"),
                                   {"File exists,", "overwrite(y/n)", "not written: cannot create", "press any key"}));
    }
    EXPECT_EQ(out.contents("target.txt"), "not to be touched");
    EXPECT_FALSE(out.exists("nowhere.txt"));
    char target[64] = {};
    EXPECT_GT(readlink(out.hostPath("link.txt").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "target.txt");

    Script script = reportScript();
    script.line("via/r.txt").escape();
    runToExit(script, machine());
    EXPECT_EQ(out.contents("real/r.txt"), expectedReport());
}

// Names that give no file to write ask again: a directory, a directory that is not there, a name
// ending in a separator, and a relative name when the machine has no start directory.
TEST_F(HostReport, ANameThatIsNoFileToWriteAsksAgain) {
    out.directory("adir");
    struct Case {
        const char* name;
        bool withStart;
    };
    const Case cases[] = {{"adir", true}, {"nodir/r.txt", true}, {"adir/", true}, {"r.txt", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script script = reportScript();
        script.line(c.name).shot("again").enter().escape();
        platform::MachineSetup setup = machine();
        if (!c.withStart) setup.startDirectory.clear();
        RunResult run = runToExit(script, setup);
        EXPECT_TRUE(outputScreenIs(run.shot("again"), {"Enter output filename", c.name, "Enter output filename", ""}));
    }
    EXPECT_EQ(out.entryCount(""), 1u);
    EXPECT_EQ(out.entryCount("adir"), 0u);
}

// A file whose path holds a line end (in its own name or a directory's) would read as two lines,
// and one whose directory is gone names nothing: each is left out, the window says how many, and
// a key closes it.
TEST_F(HostReport, PathsWithALineEndOrNoHostNameAreLeftOutAndCounted) {
    tree.file("line\nend.log");
    tree.file("carriage\rreturn.log");
    tree.file("dir\nname/c.log");
    tree.file("gone/d.log");
    Script script = reportScript();
    script.act([&] { tree.remove("gone"); });
    script.line("report.txt").shot("left out").type(" ").shot("closed").escape();
    RunResult run = runToExit(script, machine());

    EXPECT_TRUE(outputScreenIs(run.shot("left out"),
                               {"report.txt", "3 left out: line end", "1 left out: not found", "press any key"}));
    EXPECT_FALSE(textAt(run.shot("closed"), 37, 10, "Text File Output"));
    EXPECT_EQ(out.contents("report.txt"), expectedReport());
}

}  // namespace
}  // namespace zelkor::test
