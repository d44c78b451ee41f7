// The Text File Output dialog: the report of the tagged lists, and every answer to its prompts.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <memory>

#include "files_menu_cells.h"
#include "support/fixture_tree.h"
#include "support/program_run.h"
#include "support/program_state.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

// A row of the Text File Output window's interior (screen rows 11-14).
ExpectedRow outputRow(int row, const std::string& text) {
    // A row is eight blanks, the border, 30 interior cells, the border, one shadow cell and the
    // fill. The text is padded by its byte count, so it must be ASCII and at most 30 long: "Enter
    // output filename" has 21 characters and gets 9 blanks.
    return {row, besideFilesMenu(row, {blanks(8, 0x17), {"│", 0x71}, {text, 0x71},
                                       blanks(30 - static_cast<int>(text.size()), 0x71), {"│", 0x71},
                                       blanks(1, 0x07), fill(0x17)})};
}

// Scans drive C, makes lists A (first letters A), B (B) and C (C), and tags the given ones.
Script listsABC(const std::string& tagged) {
    Script script;
    script.type(" ");
    scanDrive(script);
    search(script, 'F', {"A"});
    search(script, 'F', {"B"});
    search(script, 'F', {"C"});
    // An empty string leaves every list untagged, for tests that tag later or want none tagged.
    if (!tagged.empty()) tagLists(script, tagged);
    return script;
}

// Two files begin with A, one with B and two with C, so each list's lines can be told apart in a
// report. The C files lie in SUB to give paths with a directory. Another test counts these five
// files, so adding one changes its result.
void makeABCTree(const FixtureTree& tree) {
    tree.file("ALPHA.A");
    tree.file("AX.A");
    tree.file("BETA.B");
    tree.file("SUB/CAT.C");
    tree.file("SUB/COW.C");
}

TEST(TextOutput, WritesTheTaggedListsInSlotOrderWithDeletedRecordsAndCrLf) {
    FixtureTree tree, out;
    makeABCTree(tree);
    // Nothing is tagged yet, since the deletion below must take list D alone.
    Script script = listsABC("");
    search(script, 'F', {"COW"});   // list D, erased first: C keeps COW.C as a deleted record
    tagLists(script, "D");
    deleteTagged(script, "Y");
    // Tagged in the order C, A, while the report expected below has the lines of A first: the
    // slots decide, not the order of tagging.
    tagLists(script, "CA");
    script.type("FT").shot("prompt").line("D:\\REPORT.TXT").shot("closed").escape();
    RunResult run = runToExit(script, machineWith(false, {{'C', tree.root()}, {'D', out.root()}}));
    // COW.C is really gone from the disk, so its line in the report can only come from the record
    // list C still holds. BETA.B is missing there because list B is not tagged.
    EXPECT_FALSE(tree.exists("SUB/COW.C"));
    EXPECT_EQ(out.contents("REPORT.TXT"), "C:\\ALPHA.A\r\nC:\\AX.A\r\nC:\\SUB\\CAT.C\r\nC:\\SUB\\COW.C\r\n");
    EXPECT_TRUE(rowsMatch(run.shot("prompt"), {
        {10, besideFilesMenu(10, {blanks(8, 0x17), {"┌───────", 0x71}, {"Text File Output", 0x71},
                                  {"───────┐", 0x71}, fill(0x17)})},
        outputRow(11, "Enter output filename"),
        outputRow(12, ""),
        outputRow(13, ""),
        outputRow(14, ""),
        {15, {blanks(28, 0x17), {"└──────────────────────────────┘", 0x71}, blanks(1, 0x07), fill(0x17)}},
        {16, {blanks(29, 0x17), blanks(32, 0x07), fill(0x17)}},
    }));
    // Nothing is said: the dialog closes and the Files menu waits.
    EXPECT_TRUE(rowsMatch(run.shot("closed"), {{11, {filesMenuCells(11)[0], filesMenuCells(11)[1], fill(0x17)}},
                                               {12, {fill(0x17)}}}));
}

TEST(TextOutput, AnExistingFileIsReplacedOnYAndKeptOnAnyOtherAnswer) {
    struct Case {
        const char* answer;
        const char* after;
    };
    // The last answer is Enter alone, which counts as a no. Only y, in either case, replaces the
    // file.
    const Case cases[] = {{"y", "C:\\BETA.B\r\n"}, {"Y", "C:\\BETA.B\r\n"}, {"n", "old report"}, {"\r", "old report"}};
    for (const Case& c : cases) {
        // Fresh trees for each answer, because a yes changes OLD.TXT.
        FixtureTree tree, out;
        makeABCTree(tree);
        out.file("OLD.TXT", "old report");
        Script script = listsABC("B");
        // The name is typed in lower case and still finds OLD.TXT, while the window shows it as
        // typed. The answer is a single key with no Enter after it.
        script.type("FT").line("d:\\old.txt").shot("question").type(c.answer).shot("closed").escape();
        RunResult run = runToExit(script, machineWith(false, {{'C', tree.root()}, {'D', out.root()}}));
        EXPECT_EQ(out.contents("OLD.TXT"), c.after) << "answer " << c.answer;
        EXPECT_TRUE(rowsMatch(run.shot("question"), {
            outputRow(11, "Enter output filename"),
            outputRow(12, "d:\\old.txt"),
            outputRow(13, "File exists,"),
            outputRow(14, "overwrite(y/n)"),
        })) << "answer " << c.answer;
        // The title starts at column 37: 28 columns lie left of the window, then come the corner
        // and seven line cells. Its absence there shows that the dialog closed.
        EXPECT_FALSE(textAt(run.shot("closed"), 37, 10, "Text File Output")) << "answer " << c.answer;
    }
}

TEST(TextOutput, AnEmptyNameClosesWithoutWriting) {
    FixtureTree tree, out;
    makeABCTree(tree);
    Script script = listsABC("A");
    script.type("FT").enter().shot("closed").escape();
    RunResult run = runToExit(script, machineWith(false, {{'C', tree.root()}, {'D', out.root()}}));
    EXPECT_FALSE(textAt(run.shot("closed"), 37, 10, "Text File Output"));
    EXPECT_TRUE(out.snapshot().empty());
    // Still the five files of the fixture, so nothing was written on drive C either.
    EXPECT_EQ(tree.snapshot().size(), 5u);
}

TEST(TextOutput, ANameInAMissingDirectoryAsksAgain) {
    FixtureTree tree, out;
    makeABCTree(tree);
    Script script = listsABC("A");
    // The first name fails and the prompt comes back lower in the same window; the second name is
    // then taken without opening the dialog again.
    script.type("FT").line("D:\\NODIR\\X.TXT").shot("again").line("D:\\X.TXT").escape();
    RunResult run = runToExit(script, machineWith(false, {{'C', tree.root()}, {'D', out.root()}}));
    EXPECT_TRUE(rowsMatch(run.shot("again"), {
        outputRow(11, "Enter output filename"),
        outputRow(12, "D:\\NODIR\\X.TXT"),
        outputRow(13, "Enter output filename"),
        outputRow(14, ""),
    }));
    EXPECT_EQ(out.contents("X.TXT"), "C:\\ALPHA.A\r\nC:\\AX.A\r\n");
    // The missing directory is not made on the way.
    EXPECT_FALSE(out.exists("NODIR"));
}

TEST(TextOutput, ARelativeNameIsCreatedAsTypedInTheCurrentDrivesRoot) {
    FixtureTree tree, out;
    makeABCTree(tree);
    Script script = listsABC("C");
    script.type("FT").line("out.txt").escape();
    RunResult run = runToExit(script, machineWith(false, {{'C', tree.root()}, {'D', out.root()}}));
    EXPECT_EQ(tree.contents("out.txt"), "C:\\SUB\\CAT.C\r\nC:\\SUB\\COW.C\r\n");
    // A name without a drive goes to C, and D stays empty.
    EXPECT_TRUE(out.snapshot().empty());
}

TEST(TextOutput, WithListsButNoneTaggedTheFileIsLeftEmpty) {
    FixtureTree tree, out;
    makeABCTree(tree);
    Script script = listsABC("");
    script.type("FT").line("D:\\EMPTY.TXT").escape();
    RunResult run = runToExit(script, machineWith(false, {{'C', tree.root()}, {'D', out.root()}}));
    // Checked apart from the contents, so that an empty report is not confused with none at all.
    EXPECT_TRUE(out.exists("EMPTY.TXT"));
    EXPECT_EQ(out.contents("EMPTY.TXT"), "");
}

TEST(TextOutput, ANameThatIsADirectoryIsNotWrittenAndSaysSo) {
    FixtureTree tree, out;
    makeABCTree(tree);
    // The file inside makes SUBDIR exist, and shows at the end that the refusal left the directory
    // as it was.
    out.file("SUBDIR/INSIDE.TXT", "inside");
    Script script = listsABC("A");
    // The space answers "press any key"; the dialog stays open until then.
    script.type("FT").line("D:\\SUBDIR").shot("refused").type(" ").shot("closed").escape();
    RunResult run = runToExit(script, machineWith(false, {{'C', tree.root()}, {'D', out.root()}}));
    EXPECT_TRUE(rowsMatch(run.shot("refused"), {
        outputRow(11, "Enter output filename"),
        outputRow(12, "D:\\SUBDIR"),
        outputRow(13, "not written: cannot create"),
        outputRow(14, "press any key"),
    }));
    EXPECT_FALSE(textAt(run.shot("closed"), 37, 10, "Text File Output"));
    EXPECT_EQ(out.snapshot(), (std::vector<std::pair<std::string, std::string>>{{"SUBDIR/INSIDE.TXT", "inside"}}));
}

TEST(TextOutput, AFullDiskIsReportedBeforeTheDialogCloses) {
    FixtureTree tree;
    makeABCTree(tree);
    FullDisk full;
    if (!full.valid()) GTEST_SKIP() << "no small file system to fill: " << full.reason();
    Script script = listsABC("AC");
    script.type("FT").line("D:\\REPORT.TXT").shot("full").type(" ").shot("closed").escape();
    RunResult run = runToExit(script, machineWith(false, {{'C', tree.root()}, {'D', full.root()}}));
    EXPECT_TRUE(rowsMatch(run.shot("full"), {
        outputRow(11, "Enter output filename"),
        outputRow(12, "D:\\REPORT.TXT"),
        outputRow(13, "not written: disk full"),
        outputRow(14, "press any key"),
    }));
    EXPECT_FALSE(textAt(run.shot("closed"), 37, 10, "Text File Output"));
}

// Writes past a few bytes fail as on a file system that refuses them for another reason than
// space (here the file size limit), while it lives.
class FileSizeLimit {
public:
    // By default SIGXFSZ ends the process at a write past the limit; ignored, the write fails with
    // an error the program can report. The limit is only read here, and impose lowers it later.
    FileSizeLimit() {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    // The limit holds for the whole process. Sixteen bytes take the first report line (12 with CR
    // LF) but not the second (9 more, 21 in all), so the write fails partway. Only the soft limit
    // is lowered, so that it can be raised again.
    void impose() const {
        rlimit small = saved_;
        small.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    // The limit goes back before the handler, so a write between the two cannot raise a signal
    // that ends the run.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

// The report that was to replace an old one cannot be written whole: the old one stays exactly
// as it was, nothing is left beside it, and the reason said is the host's: a full disk only
// where the disk is full.
TEST(TextOutput, AnOldReportStaysWholeWhenItsReplacementFailsAndTheTrueReasonIsSaid) {
    for (bool diskFull : {true, false}) {
        SCOPED_TRACE(diskFull ? "full disk" : "file size limit");
        FixtureTree tree, plain;
        makeABCTree(tree);
        // Declared outside the branch because out refers to the tree inside it until the end of
        // the round.
        std::unique_ptr<FullDisk> full;
        if (diskFull) {
            full = std::make_unique<FullDisk>(std::vector<std::pair<std::string, std::size_t>>{{"OLD.TXT", 10}});
            if (!full->valid()) GTEST_SKIP() << "no small file system to fill: " << full->reason();
        } else {
            plain.file("OLD.TXT", "old report");
        }
        const FixtureTree& out = diskFull ? full->tree() : plain;
        const std::string before = out.contents("OLD.TXT");
        // Counted before the run, so that a partial or temporary file left behind shows as one
        // entry more.
        const std::size_t entries = out.entryCount("");
        FileSizeLimit limit;
        Script script = listsABC("AC");
        // The limit starts only after the name is entered, so the scan and the lists run without
        // it and the replacement meets it.
        script.type("FT").line("D:\\OLD.TXT").act([&] { if (!diskFull) limit.impose(); });
        script.type("Y").shot("refused").type(" ").escape();
        RunResult run = runToExit(script, machineWith(false, {{'C', tree.root()}, {'D', out.root()}}));

        // Both failures leave the same state on the disk; only the reason shown differs.
        const char* said = diskFull ? "not written: disk full" : "not written: write error";
        EXPECT_TRUE(screenShows(run.shot("refused"), said)) << describeScreen(run.shot("refused"));
        EXPECT_EQ(out.contents("OLD.TXT"), before);
        EXPECT_EQ(out.entryCount(""), entries);  // nothing left beside it
    }
}

}  // namespace
}  // namespace zelkor::test
