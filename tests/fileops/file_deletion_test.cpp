// The File Deletion dialog on real files: scanned, searched, tagged and erased from the keyboard.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalog/records.h"
#include "files_menu_cells.h"
#include "search/list_store.h"
#include "support/fixture_tree.h"
#include "support/program_run.h"
#include "support/program_state.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// One expected row inside the dialog: border, text padded to 44 cells, border, a 0x07 cell and the
// background. The padding counts bytes, so the text must be plain ASCII of at most 44 characters;
// "delete (y/n)" takes 12 and gets 32 blanks.
ExpectedRow deletionRow(int row, const std::string& text) {
    return {row, besideFilesMenu(row, {{"│", 0x74}, {text, 0x74}, blanks(44 - static_cast<int>(text.size()), 0x74),
                                       {"│", 0x74}, blanks(1, 0x07), fill(0x17)})};
}

// Works on its own copy, so the caller's snapshot stays usable. Paths are compared whole, with the
// separators the snapshot uses; a path that is not in the snapshot removes nothing, and the
// comparison with the tree then fails.
Files without(Files files, std::initializer_list<const char*> gone) {
    for (const char* g : gone) {
        std::erase_if(files, [&](const auto& f) { return f.first == g; });
    }
    return files;
}

Script startScript() {
    Script script;
    script.type(" ");  // ends the splash
    return script;
}

// One tagged list from question to release. The erased files lie at three depths, and files that
// were not chosen share their directories, so an erase that reached too far would show in the
// snapshot.
TEST(FileDeletion, ErasesTheTaggedListsFilesAndTouchesNothingElse) {
    FixtureTree tree;
    tree.file("TMP1.TXT");
    tree.file("KEEP.TXT");
    tree.file("SUB/TMPX.DAT");
    tree.file("SUB/TMPFILE");
    tree.file("SUB/OTHER.TMP");
    tree.file("SUB/DEEP/TMP1.TXT");
    tree.file("SUB/DEEP/README");
    Files before = tree.snapshot();

    Script script = startScript();
    scanDrive(script);
    // F matches the start of a name, whatever the case typed: SUB/OTHER.TMP holds TMP only in its
    // extension and must survive.
    search(script, 'F', {"tmp"});
    tagLists(script, "A");
    // The first shot is taken before the answer and the second after it, so row 12 is empty in one
    // and holds the key prompt in the other.
    script.type("FD").shot("question").type("y").shot("done").escape();
    RunResult run = runToExit(script, driveC(tree.root()));

    // Row 6 is the top border, so the four files take rows 7 to 10 in name order and the question
    // row 11. The two TMP1.TXT are told apart by their directories. Row 25 repeats the window's 46
    // columns one cell further right, in 0x07.
    EXPECT_TRUE(rowsMatch(run.shot("question"), {
        {6, besideFilesMenu(6, {{"┌────────────────", 0x74}, {"File Deletion", 0x74},
                                {"───────────────┐", 0x74}, fill(0x17)})},
        deletionRow(7, "C:\\TMP1.TXT"),
        deletionRow(8, "C:\\SUB\\DEEP\\TMP1.TXT"),
        deletionRow(9, "C:\\SUB\\TMPFILE"),
        deletionRow(10, "C:\\SUB\\TMPX.DAT"),
        deletionRow(11, "delete (y/n)"),
        deletionRow(12, ""),
        deletionRow(23, ""),
        {24, {blanks(20, 0x17), {"└────────────────────────────────────────────┘", 0x74}, blanks(1, 0x07),
              blanks(10, 0x17), blanks(3, 0x11)}},
        {25, {blanks(21, 0x17), blanks(46, 0x07), blanks(10, 0x17), blanks(3, 0x11)}},
    }));
    EXPECT_TRUE(rowsMatch(run.shot("done"), {
        deletionRow(11, "delete (y/n)"),
        deletionRow(12, "press any key"),
    }));
    EXPECT_EQ(tree.snapshot(), without(before, {"TMP1.TXT", "SUB/TMPX.DAT", "SUB/TMPFILE", "SUB/DEEP/TMP1.TXT"}));
    EXPECT_EQ(deletedInCatalog(), (std::vector<std::string>{"C:\\TMP1.TXT", "C:\\SUB\\DEEP\\TMP1.TXT",
                                                            "C:\\SUB\\TMPFILE", "C:\\SUB\\TMPX.DAT"}));
    EXPECT_EQ(search::nextFreeList(), 1);  // the list is released
    EXPECT_EQ(catalog::listTagged[1], 0);
}

TEST(FileDeletion, ReadOnlyAndHiddenFilesAreErasedLikeAnyOther) {
    FixtureTree tree;
    tree.file("RO.DAT");
    tree.file(".hideme");
    tree.file("SUB/RO2.DAT");
    tree.file("KEEP.DAT");
    // Removing a name needs write permission on its directory, not on the file, so neither 0444
    // nor 0400 may stop the erase.
    chmod(tree.hostPath("RO.DAT").c_str(), 0444);
    chmod(tree.hostPath("SUB/RO2.DAT").c_str(), 0400);
    Script script = startScript();
    scanDrive(script);
    // P matches anywhere in a name, which lets HIDEM find .hideme behind its dot. KEEP.DAT holds
    // neither text and is the control.
    search(script, 'P', {"RO", "HIDEM"});
    tagLists(script, "A");
    deleteTagged(script, "Y");
    RunResult run = runToExit(script, driveC(tree.root()));
    EXPECT_FALSE(tree.exists("RO.DAT"));
    EXPECT_FALSE(tree.exists("SUB/RO2.DAT"));
    EXPECT_FALSE(tree.exists(".hideme"));
    EXPECT_TRUE(tree.exists("KEEP.DAT"));
}

TEST(FileDeletion, DecliningKeepsTheListItsTagAndItsFiles) {
    FixtureTree tree;
    tree.file("TMP1.TXT");
    tree.file("TMP2.TXT");
    Files before = tree.snapshot();
    Script script = startScript();
    scanDrive(script);
    search(script, 'F', {"TMP"});
    tagLists(script, "A");
    deleteTagged(script, "n");
    RunResult run = runToExit(script, driveC(tree.root()));
    EXPECT_EQ(tree.snapshot(), before);
    // The list is compared as well as the disk: declining must leave slot 1 filled and tagged, so
    // that the same deletion can be asked for again.
    EXPECT_EQ(listPaths(), (std::vector<std::vector<std::string>>{{"C:\\TMP1.TXT", "C:\\TMP2.TXT"}}));
    EXPECT_EQ(catalog::listTagged[1], 1);
    EXPECT_TRUE(deletedInCatalog().empty());
}

TEST(FileDeletion, ListsAAndCTaggedAreErasedFromTheTopAndBMovesDown) {
    FixtureTree tree;
    tree.file("ALPHA.A");
    tree.file("BETA.B");
    tree.file("SUB/CHARLIE.C");
    tree.file("SUB/CEDAR.C");
    Script script = startScript();
    // The three searches fill slots 1 to 3, shown as A, B and C. BETA.B and CEDAR.C also contain
    // an A, but F looks at the start of the name, so each list holds only its own files.
    scanDrive(script);
    search(script, 'F', {"A"});
    search(script, 'F', {"B"});
    search(script, 'F', {"C"});
    tagLists(script, "AC");
    // The first Y answers for list C and the second for list A. Going from the top down, the
    // release of C leaves the slots of A and B as they were.
    script.type("FD").shot("list C").type("Y").shot("list A").type("Y").shot("end").escape();
    RunResult run = runToExit(script, driveC(tree.root()));
    EXPECT_TRUE(rowsMatch(run.shot("list C"), {
        deletionRow(7, "C:\\SUB\\CEDAR.C"),
        deletionRow(8, "C:\\SUB\\CHARLIE.C"),
        deletionRow(9, "delete (y/n)"),
        deletionRow(10, ""),
    }));
    // B was visited with the window cleared only; A stands alone in it.
    EXPECT_TRUE(rowsMatch(run.shot("list A"), {
        deletionRow(7, "C:\\ALPHA.A"),
        deletionRow(8, "delete (y/n)"),
        deletionRow(9, ""),
        deletionRow(10, ""),
    }));
    // ALPHA.A is on row 7 and its question on row 8, so the prompt lands on row 9. It comes once,
    // at the end: C had no refusals, and its answer led straight to A's question.
    EXPECT_TRUE(rowsMatch(run.shot("end"), {deletionRow(9, "press any key")}));
    EXPECT_EQ(listPaths(), (std::vector<std::vector<std::string>>{{"C:\\BETA.B"}}));
    // B now sits in slot 1, where the tagged A was. Its own untagged state must have moved with
    // it, or the next deletion would offer BETA.B.
    EXPECT_EQ(catalog::listTagged[1], 0);
    EXPECT_TRUE(tree.exists("BETA.B"));
    EXPECT_FALSE(tree.exists("ALPHA.A"));
    EXPECT_FALSE(tree.exists("SUB/CEDAR.C"));
    EXPECT_FALSE(tree.exists("SUB/CHARLIE.C"));
}

TEST(FileDeletion, NoTaggedListsVisitsEveryListAndSaysSo) {
    FixtureTree tree;
    tree.file("A.TXT");
    Script script = startScript();
    scanDrive(script);
    search(script, 'F', {"A"});
    // No answer is typed: without a tagged list there is no question, and the message takes the
    // first row of the window.
    script.type("FD").shot("end").escape();
    RunResult run = runToExit(script, driveC(tree.root()));
    EXPECT_TRUE(rowsMatch(run.shot("end"), {deletionRow(7, "no tagged lists"), deletionRow(8, "press any key")}));
    EXPECT_TRUE(tree.exists("A.TXT"));
}

TEST(FileDeletion, AFileInTwoListsIsErasedOnceAndNotShownAgain) {
    FixtureTree tree;
    tree.file("DUP.TXT");
    tree.file("SUB/DUP.TXT");
    tree.file("XDUP.TXT");
    Script script = startScript();
    scanDrive(script);
    search(script, 'F', {"DUP"});   // A: both DUP.TXT
    search(script, 'P', {"DUP"});   // B: both DUP.TXT and XDUP.TXT
    tagLists(script, "AB");
    // The first Y goes to list B, the higher slot, and erases all three files. List A comes next,
    // with both its records already marked through B.
    script.type("FD").type("Y")
        // Between the two lists a new file takes the erased one's place: the second list must
        // leave it alone, as its record is already marked deleted.
        .act([&tree] { tree.file("DUP.TXT", "newcomer"); })
        .shot("list A").type("Y").escape();
    RunResult run = runToExit(script, driveC(tree.root()));
    // With both records marked there is no file to show, so the question moves up to row 7, where
    // the first path would stand.
    EXPECT_TRUE(rowsMatch(run.shot("list A"), {deletionRow(7, "delete (y/n)"), deletionRow(8, "")}));
    EXPECT_EQ(tree.contents("DUP.TXT"), "newcomer");
    EXPECT_FALSE(tree.exists("SUB/DUP.TXT"));
    EXPECT_FALSE(tree.exists("XDUP.TXT"));
    // List A is released too, although its Y had nothing left to erase.
    EXPECT_EQ(search::nextFreeList(), 1);
}

// Run in both modes because the secure one writes to a file before erasing it, and must not create
// the missing one anew.
TEST(FileDeletion, AFileRemovedBehindTheProgramsBackCountsAsErased) {
    for (bool secure : {false, true}) {
        FixtureTree tree;
        tree.file("TMP1.TXT");
        tree.file("TMP2.TXT");
        tree.file("TMP3.TXT");
        Script script = startScript();
        scanDrive(script);
        if (secure) script.type("FMS").escape().escape();
        search(script, 'F', {"TMP"});
        tagLists(script, "A");
        // The file vanishes after the dialog has listed it and before the answer, so the erase
        // itself is what meets the missing name.
        script.type("FD").act([&tree] { tree.remove("TMP2.TXT"); }).type("Y").shot("done").escape();
        RunResult run = runToExit(script, driveC(tree.root()));
        EXPECT_TRUE(tree.snapshot().empty()) << "secure " << secure;  // nothing made in its place
        // Three files on rows 7 to 9, the question on 10 and the prompt on 11: a refusal for
        // TMP2.TXT would have pushed the prompt down to row 12.
        EXPECT_TRUE(rowsMatch(run.shot("done"), {deletionRow(11, "press any key")})) << "secure " << secure;
        EXPECT_EQ(deletedInCatalog().size(), 3u);
    }
}

TEST(FileDeletion, AnEraseTheFileSystemRefusesIsReportedAndTheFileStaysFindable) {
    FixtureTree tree;
    tree.file("TMP1.TXT");
    tree.file("TMP2.TXT");
    std::string drive = tree.root();
    // Declared outside the branch so that the view lasts until the run is over.
    std::unique_ptr<ReadOnlyView> view;
    if (geteuid() != 0) {
        chmod(tree.root().c_str(), 0555);  // the owner may no longer remove names from it
    } else {
        // Permission bits do not hold root back, so the program is given a read-only view of the
        // tree as its drive, while the snapshots still read the tree itself.
        view = std::make_unique<ReadOnlyView>(tree.root());
        if (!view->valid()) GTEST_SKIP() << "running as root, and a read-only view is not possible: " << view->reason();
        drive = view->path();
    }
    Files before = tree.snapshot();
    Script script = startScript();
    scanDrive(script);
    search(script, 'F', {"TMP"});
    tagLists(script, "A");
    script.type("FD").type("Y").shot("done").escape();
    // Searches again after the refusal: a record wrongly marked deleted would leave this list
    // without TMP2.TXT.
    search(script, 'F', {"TMP2"});
    RunResult run = runToExit(script, driveC(drive));
    EXPECT_TRUE(rowsMatch(run.shot("done"), {
        deletionRow(7, "C:\\TMP1.TXT"),
        deletionRow(8, "C:\\TMP2.TXT"),
        deletionRow(9, "delete (y/n)"),
        deletionRow(10, "not erased: C:\\TMP1.TXT"),
        deletionRow(11, "not erased: C:\\TMP2.TXT"),
        deletionRow(12, "press any key"),
    }));
    EXPECT_EQ(tree.snapshot(), before);
    EXPECT_TRUE(deletedInCatalog().empty());
    // The tagged list is gone; the new search found the file again.
    EXPECT_EQ(listPaths(), (std::vector<std::vector<std::string>>{{"C:\\TMP2.TXT"}}));
}

TEST(FileDeletion, RefusalsInAHigherListWaitForAKeyThatAnswersNothing) {
    FixtureTree tree;
    tree.file("A.TXT");
    tree.file("B.TXT");
    std::string drive = tree.root();
    std::unique_ptr<ReadOnlyView> view;
    if (geteuid() != 0) {
        chmod(tree.root().c_str(), 0555);
    } else {
        view = std::make_unique<ReadOnlyView>(tree.root());
        if (!view->valid()) GTEST_SKIP() << "running as root, and a read-only view is not possible: " << view->reason();
        drive = view->path();
    }
    Script script = startScript();
    scanDrive(script);
    search(script, 'F', {"A"});
    search(script, 'F', {"B"});
    tagLists(script, "AB");
    // B is the higher list and comes first. Its refusal stops for a key before the window goes on
    // to A; the second Y is that key, and the n is A's answer.
    script.type("FD").type("Y").shot("refused").type("Y").shot("list A").type("n").escape();
    RunResult run = runToExit(script, driveC(drive));
    EXPECT_TRUE(rowsMatch(run.shot("refused"), {
        deletionRow(7, "C:\\B.TXT"),
        deletionRow(8, "delete (y/n)"),
        deletionRow(9, "not erased: C:\\B.TXT"),
        deletionRow(10, "press any key"),
    }));
    // The Y that acknowledged the refusal did not answer list A's question.
    EXPECT_TRUE(rowsMatch(run.shot("list A"), {deletionRow(7, "C:\\A.TXT"), deletionRow(8, "delete (y/n)")}));
    // List B is released even though its file was refused, while the declined A keeps its slot and
    // its tag.
    EXPECT_EQ(listPaths(), (std::vector<std::vector<std::string>>{{"C:\\A.TXT"}}));
    EXPECT_EQ(catalog::listTagged[1], 1);
}


}  // namespace
}  // namespace zelkor::test
