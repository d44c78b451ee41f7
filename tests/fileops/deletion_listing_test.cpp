// File Deletion with host names lists the files of a tagged list before its question a page of
// 16 rows at a time, each file's whole path over as many rows as it takes: any key shows the next
// page, Escape goes straight to the question. The question comes after the list's counts, and
// the three rows fit the window with the last page or follow it on a page of their own.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "fileops/files_menu_cells.h"
#include "support/fixture_tree.h"
#include "support/program_run.h"
#include "support/program_state.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

// A screen row through the File Deletion window, beside the Files menu: red on light grey.
ExpectedRow deletionRow(int row, Row interior) {
    Row cells = besideFilesMenu(row, {{"│", 0x74}});
    cells.insert(cells.end(), interior.begin(), interior.end());
    cells.insert(cells.end(), {{"│", 0x74}, blanks(1, 0x07), fill(0x17)});
    return {row, cells};
}

ExpectedRow deletionRow(int row, std::string text) {
    text.resize(44, ' ');
    return deletionRow(row, Row{{text, 0x74}});
}

const std::string kLongPath = "C:\\a-directory-with-a-rather-long-name\\and-below-it\\file00.txt";

class DeletionListing : public ::testing::Test {
protected:
    void SetUp() override {
        tree.file("a-directory-with-a-rather-long-name/and-below-it/file00.txt");
        for (int i = 1; i <= 20; ++i) tree.file(fileName(i));
    }
    static std::string fileName(int i) {
        char name[16];
        std::snprintf(name, sizeof name, "file%02d.txt", i);
        return name;
    }
    // Scanned, every file in list A, tagged, and File Deletion opened on it.
    Script deletion() const {
        Script script;
        script.type(" ");
        scanDrive(script);
        search(script, 'F', {"file"});
        tagLists(script, "A");
        return script.type("FD");
    }
    platform::MachineSetup machine() const {
        platform::MachineSetup setup = driveC(tree.root());
        setup.longNames = true;
        return setup;
    }
    FixtureTree tree;
};

TEST_F(DeletionListing, PagesOfSixteenRowsThenTheQuestion) {
    Script script = deletion();
    script.shot("page 1").type(" ").shot("page 2").type("N").escape();
    RunResult run = runToExit(script, machine());

    EXPECT_TRUE(rowsMatch(run.shot("page 1"), {
        deletionRow(7, kLongPath.substr(0, 44)),
        deletionRow(8, "   " + kLongPath.substr(44)),  // the rows after the first from the fourth column
        deletionRow(9, "C:\\file01.txt"),
        deletionRow(22, "C:\\file14.txt"),
        deletionRow(23, Row{{"<esc> to the question, any key for more", 0x71}, blanks(5, 0x74)}),
    }));
    // Each file holds "contents of " and its path: 20 of 22 bytes, and file00.txt's 71.
    EXPECT_TRUE(rowsMatch(run.shot("page 2"), {
        deletionRow(7, "C:\\file15.txt"),
        deletionRow(12, "C:\\file20.txt"),
        deletionRow(13, "list A: 21 files, 511 bytes"),
        deletionRow(14, "erased"),
        deletionRow(15, "delete (y/n)"),
        deletionRow(16, ""),
    }));
    EXPECT_EQ(tree.entryCount(""), 21u);  // answered no
}

TEST_F(DeletionListing, EscapeGoesStraightToTheQuestion) {
    Script script = deletion();
    script.escape().shot("question").type("Y").escape();
    RunResult run = runToExit(script, machine());

    EXPECT_TRUE(rowsMatch(run.shot("question"), {deletionRow(7, "list A: 21 files, 511 bytes"), deletionRow(8, "erased"),
                                                 deletionRow(9, "delete (y/n)"), deletionRow(10, "")}));
    EXPECT_EQ(deletedInCatalog().size(), 21u);  // the files not listed are handled all the same
    EXPECT_FALSE(tree.exists("file20.txt"));
}

// A list that fits one page is listed whole, the question right below it.
TEST_F(DeletionListing, AListThatFitsAPageAsksAtOnce) {
    Script script;
    script.type(" ");
    scanDrive(script);
    search(script, 'F', {"file0"});
    tagLists(script, "A");
    script.type("FD").shot("question").type("N").escape();
    RunResult run = runToExit(script, machine());
    EXPECT_TRUE(rowsMatch(run.shot("question"), {
        deletionRow(7, kLongPath.substr(0, 44)),
        deletionRow(8, "   " + kLongPath.substr(44)),
        deletionRow(17, "C:\\file09.txt"),
        deletionRow(18, "list A: 10 files, 269 bytes"),
        deletionRow(19, "erased"),
        deletionRow(20, "delete (y/n)"),
    }));
}

// A last page of 16 rows leaves the question's three no room: one more prompt, then the
// question on a clear window.
TEST_F(DeletionListing, AFullLastPageHasThePromptAndTheQuestionFollows) {
    Script script;
    script.type(" ");
    scanDrive(script);
    search(script, 'F', {"file0", "file11", "file12", "file13", "file14", "file15"});
    tagLists(script, "A");
    script.type("FD").shot("page").type(" ").shot("question").type("N").escape();
    RunResult run = runToExit(script, machine());
    EXPECT_TRUE(rowsMatch(run.shot("page"), {
        deletionRow(22, "C:\\file15.txt"),
        deletionRow(23, Row{{"<esc> to the question, any key for more", 0x71}, blanks(5, 0x74)}),
    }));
    EXPECT_TRUE(rowsMatch(run.shot("question"), {deletionRow(7, "list A: 15 files, 379 bytes"), deletionRow(8, "erased"),
                                                 deletionRow(9, "delete (y/n)")}));
}

}  // namespace
}  // namespace zelkor::test
