// Keys typed ahead in one burst at a wait: the readers take them in order, exactly as if each had
// been typed at its own wait, until a "press any key" starts, which discards what is left; with
// a mouse, the picks ignore keys and discard them after the click. Each burst run is compared
// with a run that types only the keys the program takes, one per wait: the same screens, the same
// lists and the same files, and both go on to a normal end.
#include <gtest/gtest.h>

#include "shell/program_waits.h"
#include "support/program_state.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

// One case, run twice: once with burst delivered at a single wait and once with taken spread over
// the waits. In the table taken is the start of burst, up to the point where the rest is
// discarded: of FSCLTX at the bar the scan takes FSC, and its prompt drops LTX. It is empty where
// a mouse pick ignores the keys.
struct Burst {
    // Also selects the machine: a name containing "mouse" is run with one and left by clicks.
    std::string name;
    std::function<void(Script&)> reach;
    std::string burst;     // typed ahead at the wait reached
    std::string taken;     // the keys of the burst the program takes, typed one per wait instead
    std::function<void(Script&)> then;  // afterwards, the same in both runs, back to the menu bar
    std::string shows;     // on the screen after the burst
};

// Makes GoogleTest print the case by its name instead of dumping the bytes of the struct.
void PrintTo(const Burst& burst, std::ostream* out) { *out << burst.name; }

// Hands out a copy of the route; the name has to be one from the table of waits.
std::function<void(Script&)> reachOf(const std::string& wait) { return programWait(wait).reach; }
// The text is captured by value because the returned function is called long after this one has
// returned.
std::function<void(Script&)> keys(std::string typed) {
    return [typed](Script& s) { s.type(typed); };
}

// Both lists tagged: A the TMP files, B the KEEP files.
void twoTaggedLists(Script& s) {
    s.type(" ");
    scanDrive(s);
    search(s, 'F', {"TMP"});
    search(s, 'F', {"KEEP"});
    tagLists(s, "AB");
    // Goes on past the bar to the first delete question, the one for list B, since that is the
    // wait where the burst is to arrive.
    s.type("FD");
}

// Ends inside the open Lists menu with one untagged list, A, so the burst can tag it and display
// it.
void listsMenuWithAList(Script& s) {
    s.type(" ");
    scanDrive(s);
    search(s, 'F', {"TMP"});
    s.type("L");
}

std::vector<Burst> bursts() {
    // Where Escape is followed by F or E the literal is split in two, because both are hexadecimal
    // digits and would be read as part of the escape; before L or M no split is needed. The steps
    // in then must close whatever the burst left open, for example N and Escape after the Exit
    // question, because the exit that follows starts from the menu bar, unless the closing screen
    // is already up.
    return {
        {"at the splash: the key that ends it is the bar's first choice", reachOf("splash"), "FE", "FE",
         keys("N\x1b"), "Are you sure(y/n)?"},
        {"at the bar: the scan's press any key discards the rest", reachOf("menu bar"), "FSCLTX", "FSC",
         keys(" "), "press any key"},
        {"in the Files menu: Delete Mode takes S N S, Escape ends it, M opens it again",
         reachOf("Files menu"), "MSNS\x1bM", "MSNS\x1bM", keys("N\x1b\x1b"), "ecure"},
        {"at the Exit question: yes, and the closing screen discards the rest", reachOf("Exit question"),
         "YFE", "Y", keys(""), "Thank you for using ZL 2.0"},
        {"at the Exit question: no, and E asks again", reachOf("Exit question"), "NE", "NE", keys("N\x1b"),
         "Are you sure(y/n)?"},
        {"at the drive letter: the scan runs, the rest is discarded", reachOf("drive letter"), "CFE", "C",
         keys(" "), "done...."},
        {"at the scan's press any key: a whole First search", reachOf("scan done"), "SFtmp\r\rXY",
         "SFtmp\r\r", keys("\x1b"), "success"},
        {"at a search string: two strings and the empty line", reachOf("search string"),
         "tmp\rkeep\r\rQ", "tmp\rkeep\r\r", keys("\x1b"), "success"},
        {"at the search's press any key: Escape closes, L D opens Display", reachOf("search done"),
         "\x1bLD", "\x1bLD", keys("\r\x1b"), "Enter list to display"},
        {"in the Help menu: the page's prompt discards the rest", reachOf("Help menu"), "Gabc", "G",
         keys("  \x1b"), "press any key"},
        {"on a help page: the last screen's wait discards the rest", reachOf("help page, first screen"), " x",
         " ", keys(" \x1b"), "currenty affect directories"},
        {"at the display pick: a page, a revise and a drop", reachOf("display pick"), "AR1\r\r", "AR1\r\r",
         keys("\r\x1b"), "Enter list to display"},
        {"in the drop number dialog: numbers in and out of range", reachOf("drop number"),
         "1\r9\r-1\r+2\r\r", "1\r9\r-1\r+2\r\r", keys("\x1b"), "isplay"},
        {"at the tag pick: A toggled, the dialog and the menu closed", reachOf("tag pick"), "A\r\x1b",
         "A\r\x1b", keys(""), "Files     Search"},
        {"at the drop pick: A marked and dropped", reachOf("drop pick"), "A\r", "A\r", keys("\x1b"), "isplay"},
        {"at the delete question: yes, and the press any key discards the rest", reachOf("delete question"),
         "YX", "Y", keys("\x1b\x1b"), "press any key"},
        {"at the delete question of two lists: yes to B, no to A", twoTaggedLists, "YNX", "YN",
         keys("\x1b\x1b"), "press any key"},
        {"at the deletion's press any key: Escape closes the Files menu, F E asks to exit", reachOf("deletion done"),
         "\x1b" "FE", "\x1b" "FE", keys("N\x1b"), "Are you sure(y/n)?"},
        {"at the output file name: the report is written, Escape closes the menu", reachOf("output file name"),
         "D:\\R.TXT\r\x1b", "D:\\R.TXT\r\x1b", keys(""), "Files     Search"},
        {"at the overwrite question", reachOf("overwrite question"), "y\x1b", "y\x1b", keys(""),
         "Files     Search"},
        {"at there are no lists", reachOf("display, no lists"), "\x1bX", "\x1bX", keys(""), "Files     Search"},
        {"in the Search menu: Duplicates, whose press any key discards the rest", reachOf("Search menu"), "DPE",
         "D", keys("\x1b"), "press any key"},
        {"in the Lists menu: Tag A, leave, Display A", listsMenuWithAList, "TA\rDA", "TA\rDA", keys(" \r\x1b"),
         "<r> to revise"},
        {"in the Lists menu without lists: the no lists wait discards the rest", reachOf("Lists menu"), "TA\rDA", "T",
         keys(" \x1b"), "no lists"},
        {"at the revise question: r and a drop", reachOf("revise question"), "r2\r\r\r", "r2\r\r\r", keys("\x1b"),
         "isplay"},
        {"in the Help menu: C keeps it open, the page comes next", reachOf("Help menu"), "CAx", "CA", keys("  \x1b"),
         "press any key"},
        {"at the duplicates' press any key: Escape, then the Lists menu", reachOf("duplicates done"), "\x1bLT",
         "\x1bLT", keys("\r\x1b"), "List to (un)tag:"},
        {"at the refused report's press any key: Escape closes the Files menu", reachOf("report refused"),
         "\x1b" "FE", "\x1b" "FE", keys("N\x1b"), "Are you sure(y/n)?"},
        {"at the bar with a mouse: keys are discarded after the click", reachOf("menu bar (mouse)"), "FE", "",
         [](Script& s) { s.click(4, 2).shot("clicked").rightClick(5, 5); }, "Files     Search"},
        {"at the scan's press any key with a mouse: a key ends it, the bar's pick ignores the rest",
         reachOf("scan done (mouse)"), "xFE", "x",
         [](Script& s) { s.click(4, 2).shot("clicked").rightClick(5, 5); }, "Files     Search"},
        {"at the revise question with a mouse", reachOf("revise question (mouse)"), "R1\r", "",
         [](Script& s) { s.click(47, 9).shot("clicked").rightClick(40, 8).rightClick(25, 5); }, "revise?(Yes/No)"},
    };
}

// What one run leaves to compare, taken at two moments: the lists and files right after the burst,
// and the files again once the program has ended.
struct Outcome {
    RunResult run;
    std::vector<std::vector<std::string>> listsAfter;
    std::vector<std::string> treesAfter, treesAtEnd;
};

// Builds and runs one session on a fresh machine, so that files deleted or written by one run
// cannot affect the other. The two kinds of run differ only in how the keys arrive; the route
// before them and the steps after them are the same.
Outcome runWith(const Burst& burst, bool typedAhead, bool mouse) {
    WaitsMachine machine;
    Outcome outcome;
    Script script;
    burst.reach(script);
    if (typedAhead) {
        // The whole burst arrives at one wait, whereas type gives one key to each wait.
        script.typeAhead(burst.burst);
    } else {
        script.type(burst.taken);
    }
    // The step runs inside runProgram, at the wait where the shot is taken, and fills outcome by
    // reference; both locals it uses outlive that call.
    script.shot("after").act([&] {
        outcome.listsAfter = listPaths();
        outcome.treesAfter = machine.wholeTrees();
    });
    burst.then(script);
    if (mouse) {
        // Leaves through Files, Exit in row 9 and the y of the question; the last click answers
        // the closing screen.
        script.click(4, 2).click(5, 9).click(15, 16).click(1, 1);
    } else {
        exitFromMenuBar(script);
    }
    outcome.run = runProgram(script, machine.setup(mouse));
    // Read only after the run, so it also covers changes made by the closing steps.
    outcome.treesAtEnd = machine.wholeTrees();
    return outcome;
}

// The cursor is looked up in the list of shots and compared apart from the screen contents. The
// first shot with the label counts, and a pair of zeros means there was none.
std::pair<int, int> cursorAt(const RunResult& run, const std::string& label) {
    for (const auto& shot : run.shots) {
        if (shot.label == label) return {shot.cursorColumn, shot.cursorRow};
    }
    return {0, 0};
}

class TypedAhead : public ::testing::TestWithParam<Burst> {};

// Runs the case both ways and demands the same screen, cursor, lists and files after the burst,
// then a normal end of both runs with the same files on disk.
TEST_P(TypedAhead, DoesWhatTheKeysTypedOneByOneDoAndEndsNormally) {
    const Burst& burst = GetParam();
    bool mouse = burst.name.find("mouse") != std::string::npos;
    Outcome ahead = runWith(burst, true, mouse);
    Outcome byOne = runWith(burst, false, mouse);

    const auto& shot = ahead.run.shot("after");
    // Equality alone would also hold if both runs had stopped at the same wrong place, so the
    // expected text is checked as well.
    EXPECT_TRUE(screenShows(shot, burst.shows)) << describeScreen(shot);
    EXPECT_EQ(shot, byOne.run.shot("after")) << describeScreen(byOne.run.shot("after"));
    EXPECT_EQ(cursorAt(ahead.run, "after"), cursorAt(byOne.run, "after"));
    EXPECT_EQ(ahead.listsAfter, byOne.listsAfter);
    EXPECT_EQ(ahead.treesAfter, byOne.treesAfter);
    // Only the mouse cases take this shot in their closing steps. It shows that a click after the
    // ignored keys has the same result as one without them.
    if (mouse) {
        EXPECT_EQ(ahead.run.shot("clicked"), byOne.run.shot("clicked"));
    }

    EXPECT_TRUE(ahead.run.finished) << ahead.run.stopReason;
    EXPECT_EQ(ahead.run.status, 0);
    EXPECT_TRUE(byOne.run.finished) << byOne.run.stopReason;
    EXPECT_EQ(ahead.treesAtEnd, byOne.treesAtEnd);
}

// The case names hold spaces and colons, which a test name may not, so the position in the table
// is used: the first is Case0. Inserting a case renumbers those after it.
INSTANTIATE_TEST_SUITE_P(AtEachWait, TypedAhead, ::testing::ValuesIn(bursts()), [](const auto& param) {
    return "Case" + std::to_string(param.index);
});

// A paste far longer than a line: the line takes its first 126 characters and ignores the rest
// up to Enter; the keys after Enter go on to the next prompts in order.
TEST(TypedAheadPaste, ALongLineKeepsItsStartAndTheKeysAfterItGoOn) {
    WaitsMachine machine;
    const std::vector<std::string> before = machine.wholeTrees();
    Script script;
    programWait("search string").reach(script);
    // Of the 300 characters the line keeps 126 and ignores the other 174. The first Enter ends
    // that line, tmp becomes the second string, and the last Enter, on an empty line, starts the
    // search. The Escape then answers its prompt.
    script.typeAhead(std::string(300, 'x') + "\rtmp\r\r").shot("after").escape().shot("bar");
    RunResult run = runToExit(script, machine.setup(false));
    EXPECT_TRUE(screenShows(run.shot("after"), "Enter string 2: tmp")) << describeScreen(run.shot("after"));
    EXPECT_TRUE(screenShows(run.shot("after"), "success"));
    // The long string matches no fixture name, so the list holds just the two files found by tmp,
    // which matches them in spite of its small letters.
    EXPECT_EQ(listPaths(), (std::vector<std::vector<std::string>>{{"C:\\TMP1.TXT", "C:\\SUB\\TMP2.TXT"}}));
    // The Escape must have closed the Search menu too, so its first item is gone from the screen.
    EXPECT_FALSE(screenShows(run.shot("bar"), "irst letters"));
    EXPECT_EQ(machine.wholeTrees(), before);
}

}  // namespace
}  // namespace zelkor::test
