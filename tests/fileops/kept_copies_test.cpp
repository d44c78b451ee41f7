// One copy always kept (--same-content), through the real dialogs: the groups of the latest
// same-content Duplicates search hold for every tagged list; the first copy in the chain of a
// group wholly tagged is kept ("kept: "), a copy in no tagged list remains instead, and each
// group is asked again before its first copy goes: nothing of it goes when the copy that remains
// changed, and a copy to go that changed stays itself. In normal mode (the erase batch), in secure
// mode, with the trash, and in the log.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalog/name_index.h"
#include "catalog/records.h"
#include "files_menu_cells.h"
#include "search/hand_catalog.h"
#include "support/fixture_tree.h"
#include "support/log_lines.h"
#include "support/program_run.h"
#include "support/program_state.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

using Paths = std::vector<std::string>;
using Events = std::vector<std::string>;

ExpectedRow deletionRow(int row, const std::string& text) {
    return {row, besideFilesMenu(row, {{"│", 0x74}, {text, 0x74}, blanks(44 - static_cast<int>(text.size()), 0x74),
                                       {"│", 0x74}, blanks(1, 0x07), fill(0x17)})};
}

struct Mode {
    const char* name;
    bool secure;
    bool trash;
    const char* goneEvent;  // the log's event for a copy that goes
    const char* question;
};
const Mode kModes[] = {
    {"normal mode", false, false, "erased", "delete (y/n)"},
    {"secure mode", true, false, "wiped", "delete (y/n)"},
    {"the trash", false, true, "trashed", "delete to the trash (y/n)"},
};

// X.TXT three times alike, in A, B and C (directories 1, 2 and 3): the chain holds A, C, B, and
// list A of Duplicates shows them as A, B, C. Y.TXT twice, unlike, is no group.
class KeepOne : public ::testing::Test {
protected:
    void SetUp() override {
        if (!pythonPresent()) GTEST_SKIP() << "python3 is not installed";
    }

    // A fresh drive and place for the trash and the log, for each case.
    void freshTree() {
        drive = std::make_unique<FixtureTree>();
        outside = std::make_unique<FixtureTree>();
        for (const char* dir : {"A", "B", "C"}) drive->file(std::string(dir) + "/X.TXT", "a copy");
        drive->file("A/Y.TXT", "one");
        drive->file("B/Y.TXT", "two");
    }

    platform::MachineSetup machine(const Mode& mode) const {
        platform::MachineSetup setup = driveC(drive->root());
        setup.sameContent = true;
        setup.trash = mode.trash;
        setup.homeTrash = outside->hostPath("Trash");
        setup.logFile = outside->hostPath("zelkor.log");
        return setup;
    }

    // Scan, secure mode if asked, Duplicates into list A.
    static Script copiesFound(const Mode& mode) {
        Script script;
        script.type(" ");
        scanDrive(script);
        if (mode.secure) script.type("FMS").escape().escape();
        script.type("SD").escape();
        return script;
    }

    // path: "A/X.TXT"
    std::string event(const std::string& name, const std::string& path, const std::string& reason = "") const {
        std::string dos = "C:\\" + path.substr(0, 1) + "\\" + path.substr(2);
        std::string text = "{\"event\": " + test::quoted(name) + ", \"name\": " + test::quoted(dos) + ", \"path\": " +
                           quoted(drive->hostPath(path));
        if (!reason.empty()) text += ", \"reason\": " + test::quoted(reason);
        return text + "}";
    }
    // The log's events of files, the trash's paths left out.
    Events fileEvents() const {
        Events events;
        for (std::string e : logEvents(outside->hostPath("zelkor.log"))) {
            if (e.find("\"event\": \"scan\"") != std::string::npos) continue;
            std::size_t trash = e.find(", \"trash_path\"");
            if (trash != std::string::npos) e = e.substr(0, trash) + "}";
            events.push_back(e);
        }
        return events;
    }

    // Of X.TXT's three copies only the one in directory kept is left, as it was.
    void expectOnlyCopyIn(const std::string& kept) const {
        for (const char* dir : {"A", "B", "C"}) {
            const std::string path = std::string(dir) + "/X.TXT";
            if (kept == dir) {
                EXPECT_EQ(drive->contents(path), "a copy");
            } else {
                EXPECT_FALSE(drive->exists(path)) << path;
            }
        }
    }

    std::unique_ptr<FixtureTree> drive, outside;
};

TEST_F(KeepOne, AWholeGroupTaggedKeepsItsFirstCopyInTheChain) {
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        freshTree();
        Script script = copiesFound(mode);
        tagLists(script, "A");
        script.type("FD").shot("question").type("Y").shot("done").escape();
        script.type("SF").line("X.TXT").enter().escape();  // the kept copy is still found
        RunResult run = runToExit(script, machine(mode));

        EXPECT_TRUE(rowsMatch(run.shot("question"), {
            deletionRow(7, "kept: C:\\A\\X.TXT"),
            deletionRow(8, "C:\\B\\X.TXT"),
            deletionRow(9, "C:\\C\\X.TXT"),
            deletionRow(10, mode.question),
        }));
        EXPECT_TRUE(rowsMatch(run.shot("done"), {deletionRow(11, "press any key"), deletionRow(12, "")}));
        expectOnlyCopyIn("A");
        EXPECT_EQ(deletedInCatalog(), (Paths{"C:\\C\\X.TXT", "C:\\B\\X.TXT"}));
        EXPECT_EQ(listPaths(), (std::vector<Paths>{{"C:\\A\\X.TXT"}}));
        EXPECT_EQ(fileEvents(), (Events{event("kept", "A/X.TXT"), event(mode.goneEvent, "B/X.TXT"),
                                        event(mode.goneEvent, "C/X.TXT")}));
    }
}

// List Display, list A, revise: entry 2 (B) goes out of the list, which is then tagged again.
TEST_F(KeepOne, ACopyTakenOutOfItsListRemainsAndEveryTaggedCopyGoes) {
    freshTree();
    Script script = copiesFound(kModes[0]);
    script.type("LD").type("a").type("r").line("2").enter().enter().escape();
    tagLists(script, "A");
    script.type("FD").shot("question").type("Y").escape();
    RunResult run = runToExit(script, machine(kModes[0]));

    EXPECT_TRUE(rowsMatch(run.shot("question"), {
        deletionRow(7, "C:\\A\\X.TXT"),
        deletionRow(8, "C:\\C\\X.TXT"),
        deletionRow(9, "delete (y/n)"),
    }));
    expectOnlyCopyIn("B");
}

// Lists made behind the program's back over the scanned catalog, tagged: list A holds A and B,
// list B holds C. Neither holds the whole group; together they do.
TEST_F(KeepOne, TwoListsThatTogetherHoldTheGroupKeepItsFirstCopy) {
    freshTree();
    Script script = copiesFound(kModes[0]);
    script.act([] {
        catalog::releaseChain(catalog::listHead[1]);
        installList(1, {{"X.TXT", 1}, {"X.TXT", 2}}, 1);
        installList(2, {{"X.TXT", 3}}, 1);
    });
    script.type("FD").shot("list B").type("Y").shot("list A").type("Y").escape();
    RunResult run = runToExit(script, machine(kModes[0]));

    EXPECT_TRUE(rowsMatch(run.shot("list B"), {deletionRow(7, "C:\\C\\X.TXT"), deletionRow(8, "delete (y/n)")}));
    EXPECT_TRUE(rowsMatch(run.shot("list A"), {
        deletionRow(7, "kept: C:\\A\\X.TXT"),
        deletionRow(8, "C:\\B\\X.TXT"),
        deletionRow(9, "delete (y/n)"),
    }));
    expectOnlyCopyIn("A");
}

// The groups hold for a list of another search: a First search for X.TXT, tagged alone.
TEST_F(KeepOne, AFirstLettersListThatHoldsAWholeGroupKeepsOneCopy) {
    freshTree();
    Script script = copiesFound(kModes[0]);
    search(script, 'F', {"X"});
    tagLists(script, "B");
    script.type("FD").shot("question").type("Y").escape();
    RunResult run = runToExit(script, machine(kModes[0]));

    EXPECT_TRUE(rowsMatch(run.shot("question"), {
        deletionRow(7, "kept: C:\\A\\X.TXT"),
        deletionRow(8, "C:\\B\\X.TXT"),
        deletionRow(9, "C:\\C\\X.TXT"),
        deletionRow(10, "delete (y/n)"),
    }));
    expectOnlyCopyIn("A");
}

// A copy erased through a list before is no copy that remains: list B (B alone) is erased
// first, while A and C remain; then list A, which holds what is left of the group, keeps A.
TEST_F(KeepOne, ACopyErasedBeforeLeavesTheRestOfItsGroupToKeepOne) {
    freshTree();
    Script script = copiesFound(kModes[0]);
    script.act([] { installList(2, {{"X.TXT", 2}}, 1); });
    script.type("FD").type("Y").escape();
    tagLists(script, "A");
    script.type("FD").shot("question").type("Y").escape();
    RunResult run = runToExit(script, machine(kModes[0]));

    EXPECT_TRUE(rowsMatch(run.shot("question"), {
        deletionRow(7, "kept: C:\\A\\X.TXT"),
        deletionRow(8, "C:\\C\\X.TXT"),
        deletionRow(9, "delete (y/n)"),
    }));
    expectOnlyCopyIn("A");
    EXPECT_EQ(fileEvents(), (Events{event("erased", "B/X.TXT"), event("kept", "A/X.TXT"), event("erased", "C/X.TXT")}));
}

struct ChangeCase {
    const char* what;
    std::function<void(const FixtureTree&)> change;
};

// Before the deletion, behind the program's back: the copy that remains (the kept A, or the B
// taken out of the tagged lists) is changed or gone, and none of the group goes; a copy to go
// changed stays alone.
TEST_F(KeepOne, WhenTheCopyThatRemainsChangedNothingOfItsGroupGoes) {
    const ChangeCase changes[] = {
        {"grown", [](const FixtureTree& t) { t.file("A/X.TXT", "a copy, grown"); }},
        {"rewritten alike", [](const FixtureTree& t) { t.file("A/X.TXT", "a copy"); }},
        {"gone", [](const FixtureTree& t) { t.remove("A/X.TXT"); }},
    };
    for (const Mode& mode : kModes) {
        for (const ChangeCase& c : changes) {
            SCOPED_TRACE(std::string(mode.name) + ", the kept copy " + c.what);
            freshTree();
            Script script = copiesFound(mode);
            tagLists(script, "A");
            script.act([&] { c.change(*drive); });
            script.type("FD").type("Y").shot("done").escape();
            RunResult run = runToExit(script, machine(mode));

            EXPECT_TRUE(rowsMatch(run.shot("done"), {
                deletionRow(10, mode.question),
                deletionRow(11, "not erased: C:\\B\\X.TXT"),
                deletionRow(12, "not erased: C:\\C\\X.TXT"),
                deletionRow(13, "press any key"),
            }));
            EXPECT_EQ(drive->contents("B/X.TXT"), "a copy") << "nothing is wiped before the checks";
            EXPECT_EQ(drive->contents("C/X.TXT"), "a copy");
            EXPECT_TRUE(deletedInCatalog().empty());
            EXPECT_EQ(fileEvents(), (Events{event("kept", "A/X.TXT"), event("not erased", "B/X.TXT", "kept copy changed"),
                                            event("not erased", "C/X.TXT", "kept copy changed")}));
        }
    }
}

TEST_F(KeepOne, WhenTheCopyLeftOutOfTheTaggedListsChangedNothingOfItsGroupGoes) {
    freshTree();
    Script script = copiesFound(kModes[0]);
    script.act([this] {
        catalog::releaseChain(catalog::listHead[1]);
        installList(1, {{"X.TXT", 1}, {"X.TXT", 3}}, 1);
        drive->file("B/X.TXT", "a copy, changed");
    });
    script.type("FD").shot("question").type("Y").shot("done").escape();
    RunResult run = runToExit(script, machine(kModes[0]));

    EXPECT_TRUE(rowsMatch(run.shot("done"), {
        deletionRow(7, "C:\\A\\X.TXT"),
        deletionRow(8, "C:\\C\\X.TXT"),
        deletionRow(9, "delete (y/n)"),
        deletionRow(10, "not erased: C:\\A\\X.TXT"),
        deletionRow(11, "not erased: C:\\C\\X.TXT"),
    }));
    EXPECT_EQ(drive->contents("A/X.TXT"), "a copy");
    EXPECT_EQ(drive->contents("C/X.TXT"), "a copy");
}

TEST_F(KeepOne, ACopyToGoThatChangedStaysItself) {
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        freshTree();
        Script script = copiesFound(mode);
        tagLists(script, "A");
        script.act([this] { drive->file("B/X.TXT", "a copy, changed"); });
        script.type("FD").type("Y").shot("done").escape();
        RunResult run = runToExit(script, machine(mode));

        EXPECT_TRUE(rowsMatch(run.shot("done"), {
            deletionRow(10, mode.question),
            deletionRow(11, "not erased: C:\\B\\X.TXT"),
            deletionRow(12, "press any key"),
        }));
        EXPECT_EQ(drive->contents("A/X.TXT"), "a copy");
        EXPECT_EQ(drive->contents("B/X.TXT"), "a copy, changed");
        EXPECT_FALSE(drive->exists("C/X.TXT"));
        EXPECT_EQ(fileEvents(), (Events{event("kept", "A/X.TXT"), event("not erased", "B/X.TXT", "changed since compared"),
                                        event(mode.goneEvent, "C/X.TXT")}));
    }
}

// With host names the counts at the question leave the kept copy out, and the tallies say it.
TEST_F(KeepOne, TheCountsLeaveTheKeptCopyOutAndSayItWasKept) {
    freshTree();
    Script script = copiesFound(kModes[0]);
    tagLists(script, "A");
    script.type("FD").shot("question").type("Y").shot("done").escape();
    platform::MachineSetup setup = machine(kModes[0]);
    setup.longNames = true;
    RunResult run = runToExit(script, setup);

    EXPECT_TRUE(rowsMatch(run.shot("question"), {
        deletionRow(7, "kept: C:\\A\\X.TXT"),
        deletionRow(8, "C:\\B\\X.TXT"),
        deletionRow(9, "C:\\C\\X.TXT"),
        deletionRow(10, "list A: 2 files, 12 bytes"),
        deletionRow(11, "erased"),
        deletionRow(12, "delete (y/n)"),
    }));
    EXPECT_TRUE(rowsMatch(run.shot("done"), {
        deletionRow(13, "2 erased, 1 kept, 0 not erased"),
        deletionRow(14, "in all: 2 erased, 1 kept, 0 not erased"),
        deletionRow(15, "press any key"),
    }));
}

// A new scan ends the groups: the same list of copies, found again by a First search, is
// erased whole.
TEST_F(KeepOne, TheGroupsHoldUntilTheNextScan) {
    freshTree();
    Script script = copiesFound(kModes[0]);
    scanDrive(script);
    search(script, 'F', {"X"});
    tagLists(script, "A");
    script.type("FD").type("Y").escape();
    runToExit(script, machine(kModes[0]));
    for (const char* dir : {"A", "B", "C"}) EXPECT_FALSE(drive->exists(std::string(dir) + "/X.TXT")) << dir;
}

}  // namespace
}  // namespace zelkor::test
