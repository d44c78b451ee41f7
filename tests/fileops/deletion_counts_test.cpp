// What File Deletion says around its question. With host names (--long-names): the list's
// letter, its files to handle, their size on the host at that moment and what becomes of them,
// in each delete mode with and without the trash; a total after each list and after the last.
// With the trash in the default mode the question itself says where the files go. The screens
// are compared whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "catalog/records.h"
#include "fileops/deletion_counts.h"
#include "files_menu_cells.h"
#include "search/list_store.h"
#include "shell/screens.h"
#include "support/fixture_tree.h"
#include "support/program_run.h"
#include "support/program_state.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

constexpr std::uint8_t kWindow = 0x74;  // red on light grey

ExpectedRow deletionRow(int row, const std::string& text) {
    return {row, besideFilesMenu(row, {{"│", kWindow}, {text, kWindow}, blanks(44 - static_cast<int>(text.size()), kWindow),
                                       {"│", kWindow}, blanks(1, 0x07), fill(0x17)})};
}

// The whole screen while File Deletion is open over the Files menu: the bar, the menu, the
// window with the given interior rows from its top, its frame (the secure mode's warning in its
// bottom border), its shadow, and the cursor window in the corner.
::testing::AssertionResult deletionScreenIs(const platform::ScreenImage& shot, const std::vector<std::string>& interior,
                                            bool secure) {
    std::vector<ExpectedRow> rows = {
        barRow1(),
        barRow2(),
        blueRow(3),
        {4, besideFilesMenu(4, {fill(0x17)})},
        {5, besideFilesMenu(5, {fill(0x17)})},
        {6, besideFilesMenu(6, {{"┌────────────────", kWindow}, {"File Deletion", kWindow},
                                {"───────────────┐", kWindow}, fill(0x17)})},
    };
    for (int row = 7; row <= 23; ++row) {
        const auto line = static_cast<std::size_t>(row - 7);
        rows.push_back(deletionRow(row, line < interior.size() ? interior[line] : ""));
    }
    Row bottom = secure ? Row{blanks(20, 0x17), {"└─────────", kWindow}, {"WARNING-Secure Mode is set", kWindow},
                              {"─────────┘", kWindow}}
                        : Row{blanks(20, 0x17), {"└────────────────────────────────────────────┘", kWindow}};
    bottom.insert(bottom.end(), {blanks(1, 0x07), blanks(10, 0x17), blanks(3, 0x11)});
    rows.push_back({24, bottom});
    rows.push_back({25, {blanks(21, 0x17), blanks(46, 0x07), blanks(10, 0x17), blanks(3, 0x11)}});
    for (const ExpectedRow& row : rows) {
        auto result = rowMatches(shot, row.row, row.segments);
        if (!result) return result << " (row " << row.row << ")";
    }
    return ::testing::AssertionSuccess();
}

struct Machine {
    bool longNames;
    bool trash;
    bool secure;
};

class DeletionCounts : public ::testing::Test {
protected:
    platform::MachineSetup machine(const Machine& m) const {
        platform::MachineSetup setup = driveC(tree.root());
        setup.longNames = m.longNames;
        setup.trash = m.trash;
        setup.homeTrash = outside.hostPath("Trash");
        return setup;
    }

    FixtureTree tree, outside;
};

TEST(BinarySize, PowersOfTwoWithOneDecimalAndBytesBelowAKibibyte) {
    struct Case {
        std::uint64_t bytes;
        const char* shown;
    };
    const Case cases[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {1023, "1023 bytes"},
        {1024, "1.0 KiB"},
        {1536, "1.5 KiB"},
        {1126, "1.1 KiB"},                         // 1.0996: rounded half up
        {1024 * 1023 + 512, "1023.5 KiB"},
        {1024 * 1024 - 1, "1.0 MiB"},              // would read 1024.0 KiB
        {1258291, "1.2 MiB"},
        {std::uint64_t{5} << 30, "5.0 GiB"},
        {(std::uint64_t{1} << 40) * 3 / 2, "1.5 TiB"},
        {std::numeric_limits<std::uint64_t>::max(), "16.0 EiB"},
    };
    for (const Case& c : cases) EXPECT_EQ(fileops::binarySize(c.bytes), c.shown) << c.bytes;
}

// Files a.log (1,000 bytes) and b.LOG (536) are the extension search's list A; ChangeLog, x.blog
// and .log are not in it.
TEST_F(DeletionCounts, WithHostNamesTheQuestionSaysTheListsCountSizeAndFateInEachMode) {
    struct Case {
        Machine machine;
        const char* fate;
        const char* total;
    };
    const Case cases[] = {
        {{true, false, false}, "erased", "2 erased, 0 not erased"},
        {{true, false, true}, "wiped, then erased", "2 wiped, 0 not erased"},
        {{true, true, false}, "to the trash", "2 trashed, 0 not erased"},
        {{true, true, true}, "wiped, then erased (the trash is not used)", "2 wiped, 0 not erased"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fate);
        tree.remove("");
        tree.sizedFile("a.log", 1000);
        tree.sizedFile("b.LOG", 536);
        for (const char* other : {"ChangeLog", "x.blog", ".log"}) tree.file(other);
        outside.remove("Trash");
        Script script;
        script.type(" ");
        scanDrive(script);
        if (c.machine.secure) script.type("FMS").escape().escape();
        search(script, 'E', {"log"});
        tagLists(script, "A");
        script.type("FD").shot("question").type("Y").shot("done").escape();
        RunResult run = runToExit(script, machine(c.machine));

        const std::vector<std::string> asked = {"C:\\a.log", "C:\\b.LOG", "list A: 2 files, 1.5 KiB", c.fate,
                                                "delete (y/n)"};
        EXPECT_TRUE(deletionScreenIs(run.shot("question"), asked, c.machine.secure));
        std::vector<std::string> done = asked;
        done.insert(done.end(), {c.total, std::string("in all: ") + c.total, "press any key"});
        EXPECT_TRUE(deletionScreenIs(run.shot("done"), done, c.machine.secure));
        EXPECT_FALSE(tree.exists("a.log"));
        EXPECT_FALSE(tree.exists("b.LOG"));
        EXPECT_TRUE(tree.exists("ChangeLog"));
        const bool trashed = c.machine.trash && !c.machine.secure;
        EXPECT_EQ(outside.exists("Trash/files/a.log"), trashed);
        EXPECT_EQ(outside.exists("Trash/files/b.LOG"), trashed);
    }
}

// The default mode asks as it always did; with the trash the question says whether the files go
// there (a wiped file never does), and nothing else changes.
TEST_F(DeletionCounts, TheDefaultModesQuestionSaysWhereFilesGoOnlyWithTheTrash) {
    struct Case {
        Machine machine;
        const char* question;
    };
    const Case cases[] = {
        {{false, false, false}, "delete (y/n)"},
        {{false, false, true}, "delete (y/n)"},
        {{false, true, false}, "delete to the trash (y/n)"},
        {{false, true, true}, "delete, not to the trash (y/n)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        tree.remove("");
        tree.sizedFile("A.LOG", 1000);
        tree.sizedFile("SUB/B.LOG", 536);
        outside.remove("Trash");
        Script script;
        script.type(" ");
        scanDrive(script);
        if (c.machine.secure) script.type("FMS").escape().escape();
        search(script, 'E', {"log"});
        tagLists(script, "A");
        script.type("FD").shot("question").type("Y").shot("done").escape();
        RunResult run = runToExit(script, machine(c.machine));

        EXPECT_TRUE(deletionScreenIs(run.shot("question"), {"C:\\A.LOG", "C:\\SUB\\B.LOG", c.question},
                                     c.machine.secure));
        EXPECT_TRUE(deletionScreenIs(run.shot("done"), {"C:\\A.LOG", "C:\\SUB\\B.LOG", c.question, "press any key"},
                                     c.machine.secure));
        EXPECT_FALSE(tree.exists("A.LOG"));
        EXPECT_EQ(outside.exists("Trash/files/A.LOG"), c.machine.trash && !c.machine.secure);
    }
}

// Two lists: B first. Its question counts c.tmp at the size it has now (grown since the scan);
// d.tmp goes before its turn and is counted as gone. A key shows B's total before list A comes;
// A no longer counts c.tmp, erased through B, nor shows it. The last line is the whole deletion's.
TEST_F(DeletionCounts, EachListEndsWithItsTotalAndTheLastWithTheWholeDeletions) {
    tree.sizedFile("a.tmp", 100);
    tree.sizedFile("c.tmp", 10);
    tree.sizedFile("d.tmp", 2048);
    tree.file("keep.txt");
    Script script;
    script.type(" ");
    scanDrive(script);
    search(script, 'F', {"a", "c"});   // A: a.tmp, c.tmp
    search(script, 'E', {"tmp"});      // B: a.tmp, c.tmp, d.tmp
    tagLists(script, "AB");
    script.act([&] { tree.sizedFile("c.tmp", 3000); });
    script.type("FD").shot("list B").act([&] { tree.remove("d.tmp"); }).type("Y").shot("B done");
    script.type(" ").shot("list A").type("Y").shot("end").escape();
    platform::MachineSetup setup = machine({true, false, false});
    RunResult run = runToExit(script, setup);

    const std::vector<std::string> listB = {"C:\\a.tmp", "C:\\c.tmp", "C:\\d.tmp", "list B: 3 files, 5.0 KiB",
                                            "erased", "delete (y/n)"};
    EXPECT_TRUE(deletionScreenIs(run.shot("list B"), listB, false));
    std::vector<std::string> bDone = listB;
    bDone.insert(bDone.end(), {"2 erased, 1 gone, 0 not erased", "press any key"});
    EXPECT_TRUE(deletionScreenIs(run.shot("B done"), bDone, false));
    // Every file of A went with B: nothing is shown, nothing is counted.
    const std::vector<std::string> listA = {"list A: 0 files, 0 bytes", "erased", "delete (y/n)"};
    EXPECT_TRUE(deletionScreenIs(run.shot("list A"), listA, false));
    std::vector<std::string> end = listA;
    end.insert(end.end(), {"0 erased, 0 not erased", "in all: 2 erased, 1 gone, 0 not erased", "press any key"});
    EXPECT_TRUE(deletionScreenIs(run.shot("end"), end, false));
    EXPECT_EQ(tree.snapshot().size(), 1u);
    EXPECT_EQ(search::nextFreeList(), 1);
}

// Files the file system refuses to erase are said on their lines and counted as not erased; a
// path longer than the row goes on in the fourth column, as the listing showed it.
TEST_F(DeletionCounts, RefusedFilesAreCountedAsNotErased) {
    tree.file("x.tmp");
    tree.file("a-rather-long-directory-name/y.tmp");
    std::string drive = tree.root();
    std::unique_ptr<ReadOnlyView> view;
    if (geteuid() != 0) {
        chmod(tree.root().c_str(), 0555);
    } else {
        view = std::make_unique<ReadOnlyView>(tree.root());
        if (!view->valid()) GTEST_SKIP() << "running as root, and a read-only view is not possible: " << view->reason();
        drive = view->path();
    }
    Script script;
    script.type(" ");
    scanDrive(script);
    search(script, 'E', {"tmp"});
    tagLists(script, "A");
    script.type("FD").type("Y").shot("done").escape();
    platform::MachineSetup setup = machine({true, false, false});
    setup.driveDirectory[3] = drive;
    RunResult run = runToExit(script, setup);
    chmod(tree.root().c_str(), 0755);

    EXPECT_TRUE(deletionScreenIs(run.shot("done"),
                                 {"C:\\x.tmp", "C:\\a-rather-long-directory-name\\y.tmp", "list A: 2 files, 63 bytes",
                                  "erased", "delete (y/n)", "not erased: C:\\x.tmp",
                                  "not erased: C:\\a-rather-long-directory-name\\", "   y.tmp", "0 erased, 2 not erased",
                                  "in all: 0 erased, 2 not erased", "press any key"},
                                 false));
    EXPECT_TRUE(tree.exists("x.tmp"));
}

// What the count leaves out besides the erased records is the caller's to say (kept copies, say).
// A hidden file counts like any other, and a file past 4 GiB with its whole length (sparse here).
TEST_F(DeletionCounts, TheCountLeavesOutErasedRecordsAndWhatTheCallerSkips) {
    tree.sizedFile("one.dat", 1);
    tree.sizedFile("two.dat", 20);
    tree.sizedFile("three.dat", 300);
    tree.sizedFile(".four.dat", 4000);
    tree.file("sparse.dat", "");
    const std::uint64_t sparse = (std::uint64_t{5} << 30) + 1;
    ASSERT_EQ(truncate(tree.hostPath("sparse.dat").c_str(), static_cast<off_t>(sparse)), 0);
    std::vector<fileops::ListCounts> counts;
    Script script;
    script.type(" ");
    scanDrive(script);
    search(script, 'E', {"dat"});
    script.act([&] {
        counts.push_back(fileops::countToHandle(1));
        counts.push_back(fileops::countToHandle(1, [](const catalog::FileEntry& r) { return r.name() == "two.dat"; }));
        catalog::listHead[1]->deleted = 1;  // the first in the list, as if erased through another list
        counts.push_back(fileops::countToHandle(1));
    });
    runToExit(script, machine({true, false, false}));
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts[0].files, 5);
    EXPECT_EQ(counts[0].bytes, sparse + 4321);
    EXPECT_EQ(counts[1].files, 4);
    EXPECT_EQ(counts[1].bytes, sparse + 4301);
    EXPECT_EQ(counts[2].files, 4);  // .four.dat comes first in the list
    EXPECT_EQ(counts[2].bytes, sparse + 321);
}

}  // namespace
}  // namespace zelkor::test
