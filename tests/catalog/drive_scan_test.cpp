// The Drive Selection dialog over small trees on the scripted host: the directory table in
// breadth-first order, the catalog chain with its name runs, the running and final counts, the
// directory limit, paths too long to keep, unreadable directories, and picks that scan nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "catalog/directories_not_read.h"
#include "catalog/name_index.h"
#include "catalog/records.h"
#include "platform/disk/disk.h"
#include "platform/machine/mouse_driver.h"
#include "progress_watch.h"
#include "support/descriptor_limit.h"
#include "support/file_access.h"
#include "support/fixture_tree.h"
#include "support/program_run.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

using namespace zelkor::catalog;
using Counts = ProgressWatch::Counts;

// Picks the drive from the menu bar (F, S, the letter) and answers "press any key" after the
// snapshot "done"; the watch is laid over the host at the splash.
Script scanScript(ProgressWatch& watch, char letter) {
    Script script;
    script.act([&watch] { watch.layOver(); }).type(" ");
    script.type("FS").type(std::string(1, letter)).shot("done").type(" ");
    return script;
}

std::vector<std::string> directorySlots() {
    std::vector<std::string> slots;
    for (int i = 0; i <= dirCount; ++i) slots.push_back(directoryPath(i).str());
    return slots;
}

// The catalog chain as full paths, in chain order.
std::vector<std::string> catalogPaths() {
    std::vector<std::string> paths;
    for (const CatalogEntry* e = catalogHead; e != catalogEnd; ++e) {
        paths.push_back(directoryPath(e->dirIndex()).str() + std::string(e->name()));
    }
    return paths;
}

// The directories the scan gave up on, as "path reason" (reason 0 past the limit, 1 path too
// long, 2 not listed, with the search's code).
std::vector<std::string> notRead() {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < directoriesNotReadCount(); ++i) {
        const DirectoryNotRead& d = directoryNotRead(i);
        std::string entry = notReadPath(d).str();
        entry.append(" ").append(std::to_string(static_cast<int>(d.reason)));
        if (d.reason == NotReadReason::notListed) entry.append("/").append(std::to_string(d.code));
        out.push_back(entry);
    }
    return out;
}

// A row of the Drive Selection window's interior: frame, 23 cells of text, frame, shadow.
Row dialogRow(const std::string& text) {
    std::string cells = text + std::string(23 - text.size(), ' ');
    return {blanks(19, 0x17), {"║", 0x70}, {cells, 0x70}, {"║", 0x70}, blanks(1, 0x07), fill(0x17)};
}

bool sameCounts(const Counts& counts, long directories, long files) {
    return counts.top == "Directories " + std::to_string(directories) &&
           counts.bottom == "Files       " + std::to_string(files);
}

TEST(DriveScan, ReadsLevelByLevelAndRunsStartWithTheFirstFound) {
    FixtureTree drive;
    drive.file("FILE1.TXT");
    drive.file("README");
    drive.file("A/DUP.TXT");
    drive.file("A/X/DUP.TXT");
    drive.file("B/DUP.TXT");
    drive.file("B/Y/Z/Q.DAT");
    ProgressWatch watch;
    RunResult run = runProgram(scanScript(watch, 'C'), driveC(drive.root()));

    EXPECT_EQ(directorySlots(), (std::vector<std::string>{"C:\\", "C:\\A\\", "C:\\B\\", "C:\\A\\X\\",
                                                          "C:\\B\\Y\\", "C:\\B\\Y\\Z\\"}));
    EXPECT_TRUE(directoryPath(6).empty());
    // DUP.TXT was found in A, B and A\X in that order: A first, then the others newest first.
    EXPECT_EQ(catalogPaths(), (std::vector<std::string>{"C:\\A\\DUP.TXT", "C:\\A\\X\\DUP.TXT",
                                                        "C:\\B\\DUP.TXT", "C:\\FILE1.TXT",
                                                        "C:\\B\\Y\\Z\\Q.DAT", "C:\\README"}));
    EXPECT_EQ(distinctNameCount, 4);
    EXPECT_EQ(catalogLoaded, 1);
    ASSERT_NE(indexRoot, nullptr);
    EXPECT_EQ(nodeEntry(indexRoot)->name(), "README");  // four names: the root holds the fourth

    // After each directory: the subdirectories and files found so far.
    const std::vector<Counts>& states = watch.states();
    ASSERT_EQ(states.size(), 6u);
    const long want[6][2] = {{2, 2}, {3, 3}, {4, 4}, {4, 5}, {5, 5}, {5, 6}};
    for (std::size_t i = 0; i < states.size(); ++i) {
        EXPECT_TRUE(sameCounts(states[i], want[i][0], want[i][1]))
            << "after directory " << i << ": " << states[i].top << " / " << states[i].bottom;
    }
    EXPECT_TRUE(rowsMatch(run.shot("done"), {
        {10, {{"╚═════════════════╝", 0x71}, {"╔", 0x70}, repeated("═", 4, 0x70), {"Drive Selection", 0x70},
              repeated("═", 4, 0x70), {"╗", 0x70}, fill(0x17)}},
        {11, {blanks(1, 0x17), blanks(18, 0x07), {"║", 0x70}, {"Select Drive:          ", 0x70}, {"║", 0x70},
              blanks(1, 0x07), fill(0x17)}},
        {12, dialogRow("    C               ")},
        {13, dialogRow("scanning--> C:\\")},
        {14, dialogRow("Directories 6")},
        {15, dialogRow("Files       6")},
        {16, dialogRow("done....")},
        {17, dialogRow("press any key")},
        {18, dialogRow("")},
    }));
}

TEST(DriveScan, RootWithThreeFilesShowsZeroAndThreeThenOneAndThree) {
    FixtureTree drive;
    drive.file("ALPHA.TXT");
    drive.file("BETA.DAT");
    drive.file("GAMMA");
    ProgressWatch watch;
    RunResult run = runProgram(scanScript(watch, 'C'), driveC(drive.root()));

    ASSERT_EQ(watch.states().size(), 1u);
    EXPECT_TRUE(sameCounts(watch.states()[0], 0, 3));
    EXPECT_TRUE(rowsMatch(run.shot("done"), {
        {13, dialogRow("scanning--> C:\\")},
        {14, dialogRow("Directories 1")},
        {15, dialogRow("Files       3")},
        {16, dialogRow("done....")},
        {17, dialogRow("press any key")},
        {18, dialogRow("")},
    }));
    EXPECT_EQ(catalogPaths(), (std::vector<std::string>{"C:\\ALPHA.TXT", "C:\\BETA.DAT", "C:\\GAMMA"}));
    // The dialog and the Files menu have closed: the menu bar waits again.
    EXPECT_FALSE(run.finished);
    EXPECT_NE(run.stopReason.find("key"), std::string::npos);
}

TEST(DriveScan, EmptyDriveEndsWithAnEmptyCatalogAndBombed) {
    FixtureTree drive;
    ProgressWatch watch;
    RunResult run = runProgram(scanScript(watch, 'C'), driveC(drive.root()));

    ASSERT_EQ(watch.states().size(), 1u);
    EXPECT_TRUE(sameCounts(watch.states()[0], 0, 0));
    EXPECT_TRUE(rowsMatch(run.shot("done"), {
        {13, dialogRow("scanning--> C:\\")},
        {14, dialogRow("bombed")},
        {15, dialogRow("Directories 1")},
        {16, dialogRow("Files       0")},
        {17, dialogRow("done....")},
        {18, dialogRow("press any key")},
    }));
    EXPECT_EQ(catalogHead, nullptr);
    EXPECT_EQ(distinctNameCount, 0);
    EXPECT_EQ(catalogLoaded, 1);
    ASSERT_NE(indexRoot, nullptr);
    EXPECT_EQ(nodeEntry(indexRoot), nullptr);
    EXPECT_EQ(leftChild(indexRoot), nullptr);
    EXPECT_EQ(rightChild(indexRoot), nullptr);
}

TEST(DriveScan, DotEntriesAreNotCountedButHiddenAndSpecialEntriesAre) {
    FixtureTree drive;
    drive.file(".PROFILE");  // hidden
    drive.directory("SUB");  // lists "." and ".."
    drive.file("SUB/PLAIN.TXT");
    ASSERT_EQ(symlink("SUB/PLAIN.TXT", (drive.root() + "/LINK").c_str()), 0);
    ProgressWatch watch;
    RunResult run = runProgram(scanScript(watch, 'C'), driveC(drive.root()));

    EXPECT_EQ(directorySlots(), (std::vector<std::string>{"C:\\", "C:\\SUB\\"}));
    EXPECT_EQ(catalogPaths().size(), 3u);
    EXPECT_TRUE(rowsMatch(run.shot("done"), {{14, dialogRow("Directories 2")},
                                             {15, dialogRow("Files       3")}}));
}

std::string numbered(const char* format, int i) {
    char text[16];
    std::snprintf(text, sizeof text, format, i);
    return text;
}

long indexNodes(const IndexNode* node) {
    return node == nullptr ? 0 : 1 + indexNodes(leftChild(node)) + indexNodes(rightChild(node));
}

TEST(DriveScan, MoreThan32767FilesAndNamesAreCountedAndAllIndexed) {
    FixtureTree drive(FixtureTree::Storage::memory);
    std::vector<std::string> names;
    for (int i = 0; i < 33000; ++i) names.push_back(numbered("F%05d", i));
    drive.emptyFiles("", names);
    ProgressWatch watch;
    RunResult run = runProgram(scanScript(watch, 'C'), driveC(drive.root()));

    EXPECT_TRUE(rowsMatch(run.shot("done"), {{15, dialogRow("Files       33000")}}));
    EXPECT_EQ(distinctNameCount, 33000);
    ASSERT_NE(indexRoot, nullptr);
    EXPECT_EQ(indexNodes(indexRoot), 33000);
    long found = 0;
    for (const CatalogEntry* e = catalogHead; e != catalogEnd; ++e) {
        IndexNode* node = indexRoot;
        findInIndex(node, e->name());
        found += nodeEntry(node) == e ? 1 : 0;
    }
    EXPECT_EQ(found, 33000);
}

// Six hundred directories below the root, D001 to D600, each with a file; D600\SUB as well.
void makeSixHundredDirectories(const FixtureTree& drive) {
    for (int i = 1; i <= 600; ++i) drive.file(numbered("D%03d", i) + "/" + numbered("F%03d.TXT", i));
    drive.file("D600/SUB/F600.TXT");
}

platform::MachineSetup withDirectoryLimit(const FixtureTree& drive, std::int32_t limit) {
    platform::MachineSetup setup = driveC(drive.root());
    setup.directoryLimit = limit;
    return setup;
}

TEST(DriveScan, BeyondFiveHundredDirectoriesTheLastSlotIsOverwritten) {
    // The default limit, and the same limit given as --max-dirs 499.
    for (bool given : {false, true}) {
        SCOPED_TRACE(given ? "--max-dirs 499" : "default");
        FixtureTree drive;
        makeSixHundredDirectories(drive);  // D600\SUB is found while slot 499 is read: never read
        ProgressWatch watch;
        RunResult run =
            runProgram(scanScript(watch, 'C'), given ? withDirectoryLimit(drive, 499) : driveC(drive.root()));

        EXPECT_EQ(dirCount, 499);
        EXPECT_EQ(directoryPath(498).str(), "C:\\D498\\");
        // The last directory found before slot 499 was read; it keeps the path of the files read
        // from it.
        EXPECT_EQ(directoryPath(499).str(), "C:\\D600\\");
        std::vector<std::string> paths = catalogPaths();
        ASSERT_EQ(paths.size(), 499u);
        EXPECT_EQ(paths[0], "C:\\D001\\F001.TXT");
        EXPECT_EQ(paths[497], "C:\\D498\\F498.TXT");
        EXPECT_EQ(paths[498], "C:\\D600\\F600.TXT");
        EXPECT_EQ(watch.states().size(), 500u);
        EXPECT_TRUE(sameCounts(watch.states().back(), 499, 499));
        // D499 to D599 were overwritten before their turn, D600\SUB found while slot 499 was read.
        EXPECT_TRUE(rowsMatch(run.shot("done"), {{14, dialogRow("Directories 500")},
                                                 {15, dialogRow("Files       499")},
                                                 {16, dialogRow("done....")},
                                                 {17, dialogRow("dirs not read: 102")},
                                                 {18, dialogRow("press any key")}}));
        std::vector<std::string> lost = notRead();
        ASSERT_EQ(lost.size(), 102u);
        EXPECT_EQ(lost[0], "C:\\D499\\ 0");
        EXPECT_EQ(lost[100], "C:\\D599\\ 0");
        EXPECT_EQ(lost[101], "C:\\D600\\SUB\\ 0");
    }
}

TEST(DriveScan, WithALimitOfOneEveryDirectoryOfTheRootTakesSlotOneInTurn) {
    FixtureTree drive;
    drive.file("ROOT.TXT");
    drive.file("A/ONE.TXT");
    drive.file("B/TWO.TXT");
    drive.file("C/THREE.TXT");
    drive.file("C/SUB/FOUR.TXT");
    ProgressWatch watch;
    RunResult run = runProgram(scanScript(watch, 'C'), withDirectoryLimit(drive, 1));

    // A and B were overwritten by C before slot 1 was read; C\SUB was found while it was read.
    EXPECT_EQ(directorySlots(), (std::vector<std::string>{"C:\\", "C:\\C\\"}));
    EXPECT_EQ(catalogPaths(), (std::vector<std::string>{"C:\\ROOT.TXT", "C:\\C\\THREE.TXT"}));
    EXPECT_EQ(notRead(), (std::vector<std::string>{"C:\\A\\ 0", "C:\\B\\ 0", "C:\\C\\SUB\\ 0"}));
    EXPECT_TRUE(rowsMatch(run.shot("done"), {{14, dialogRow("Directories 2")},
                                             {15, dialogRow("Files       2")},
                                             {16, dialogRow("done....")},
                                             {17, dialogRow("dirs not read: 3")},
                                             {18, dialogRow("press any key")}}));
}

TEST(DriveScan, ALimitAboveTheTreeReadsEveryDirectory) {
    FixtureTree drive;
    makeSixHundredDirectories(drive);
    ProgressWatch watch;
    RunResult run = runProgram(scanScript(watch, 'C'), withDirectoryLimit(drive, 1000));

    EXPECT_EQ(dirCount, 601);
    EXPECT_EQ(directoryPath(600).str(), "C:\\D600\\");
    EXPECT_EQ(directoryPath(601).str(), "C:\\D600\\SUB\\");
    EXPECT_EQ(catalogPaths().size(), 601u);
    EXPECT_EQ(directoriesNotReadCount(), 0u);
    EXPECT_TRUE(rowsMatch(run.shot("done"), {{14, dialogRow("Directories 602")},
                                             {15, dialogRow("Files       601")},
                                             {16, dialogRow("done....")},
                                             {17, dialogRow("press any key")}}));
}

TEST(DriveScan, DirectoryWhosePathWouldNotFitIsNeitherStoredNorRead) {
    FixtureTree drive;
    // Eight levels of eight-letter names: C:\LEVEL001\...\LEVEL008\ is 75 characters.
    std::string deep;
    for (int i = 1; i <= 8; ++i) deep += numbered("LEVEL%03d", i) + "/";
    drive.file(deep + "LONGNOTE.TXT");
    drive.file(deep + "EXAC/IN80.TXT");    // 80 characters with its backslash: kept
    drive.file(deep + "LONGN/INSIDE.TXT");  // 81: a cut path would read the parent's LONGN*.*
    ProgressWatch watch;
    RunResult run = runProgram(scanScript(watch, 'C'), driveC(drive.root()));

    std::string deepPath = "C:\\";
    for (int i = 1; i <= 8; ++i) deepPath += numbered("LEVEL%03d", i) + "\\";
    ASSERT_EQ(deepPath.size(), 75u);
    EXPECT_EQ(dirCount, 9);  // eight levels and EXAC; LONGN takes no slot
    EXPECT_EQ(directoryPath(9).str(), deepPath + "EXAC\\");
    EXPECT_TRUE(directoryPath(10).empty());
    EXPECT_EQ(catalogPaths(), (std::vector<std::string>{deepPath + "EXAC\\IN80.TXT", deepPath + "LONGNOTE.TXT"}));
    EXPECT_TRUE(rowsMatch(run.shot("done"), {{14, dialogRow("Directories 10")},
                                             {15, dialogRow("Files       2")},
                                             {16, dialogRow("done....")},
                                             {17, dialogRow("dirs not read: 1")},
                                             {18, dialogRow("press any key")}}));
    EXPECT_EQ(notRead(), (std::vector<std::string>{deepPath + "LONGN\\ 1"}));
}

// Three subdirectories, each with one file; the middle one is taken away (or closed to reading)
// after the root has been read.
void makeThreeDirectories(const FixtureTree& drive) {
    drive.file("A/ONE.TXT");
    drive.file("B/TWO.TXT");
    drive.file("C/THREE.TXT");
}

void expectMiddleDirectoryNotRead(const RunResult& run, std::int16_t code) {
    EXPECT_EQ(directorySlots(), (std::vector<std::string>{"C:\\", "C:\\A\\", "C:\\B\\", "C:\\C\\"}));
    EXPECT_EQ(catalogPaths(), (std::vector<std::string>{"C:\\A\\ONE.TXT", "C:\\C\\THREE.TXT"}));
    EXPECT_TRUE(rowsMatch(run.shot("done"), {{14, dialogRow("Directories 4")},
                                             {15, dialogRow("Files       2")},
                                             {16, dialogRow("done....")},
                                             {17, dialogRow("dirs not read: 1")},
                                             {18, dialogRow("press any key")}}));
    EXPECT_EQ(notRead(), (std::vector<std::string>{"C:\\B\\ 2/" + std::to_string(code)}));
}

TEST(DriveScan, DirectoryGoneBeforeItsTurnIsCountedAsNotRead) {
    FixtureTree drive;
    makeThreeDirectories(drive);
    ProgressWatch watch;
    watch.afterRoot([&drive] { drive.remove("B"); });
    RunResult run = runProgram(scanScript(watch, 'C'), driveC(drive.root()));
    expectMiddleDirectoryNotRead(run, platform::kPathNotFound);
    EXPECT_EQ(watch.states().size(), 4u);
}

TEST(DriveScan, UnreadableDirectoryIsCountedAsNotRead) {
    FixtureTree drive;
    makeThreeDirectories(drive);
    PermissionsBind bind;
    if (!bind.valid()) GTEST_SKIP() << "permissions cannot be made to bind: " << bind.reason();
    ASSERT_EQ(chmod((drive.root() + "/B").c_str(), 0), 0);
    ProgressWatch watch;
    RunResult run = runProgram(scanScript(watch, 'C'), driveC(drive.root()));
    chmod((drive.root() + "/B").c_str(), 0755);
    expectMiddleDirectoryNotRead(run, platform::kAccessDenied);
}

// Short of descriptors, the file services give back those they keep: with two to spare, enough
// to open one directory and read it, every directory is still read; with one, only the root,
// and each of its subdirectories counts as not read.
TEST(DriveScan, ShortOfDescriptorsEveryDirectoryThatCanBeOpenedIsRead) {
    FixtureTree drive;
    std::vector<std::string> names;
    for (int f = 0; f < 40; ++f) names.push_back(numbered("F%d.TXT", f));
    drive.emptyFiles("", names);
    for (int d = 0; d < 49; ++d) drive.emptyFiles(numbered("D%d/", d % 7) + numbered("S%d", d), names);
    std::vector<std::string> subdirectoriesNotRead;
    for (int d = 0; d < 7; ++d) subdirectoriesNotRead.push_back(numbered("C:\\D%d\\ 2/", d) + "4");
    struct Case {
        int spare;
        const char* directories;
        const char* files;
        const char* belowDone;
        std::vector<std::string> notRead;
    } cases[] = {
        {2, "Directories 57", "Files       2000", "press any key", {}},
        {1, "Directories 8", "Files       40", "dirs not read: 7", subdirectoriesNotRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("spare descriptors: " + std::to_string(c.spare));
        std::optional<DescriptorLimit> limit;
        Script script;
        script.type(" ").type("FS");
        script.act([&limit, &c] { limit.emplace(limitWithSpare(c.spare)); });
        script.type("C").act([&limit] { limit.reset(); }).shot("done").type(" ");
        RunResult run = runProgram(script, driveC(drive.root()));
        EXPECT_TRUE(rowsMatch(run.shot("done"), {{14, dialogRow(c.directories)},
                                                 {15, dialogRow(c.files)},
                                                 {17, dialogRow(c.belowDone)}}))
            << describeScreen(run.shot("done"));
        EXPECT_EQ(notRead(), c.notRead);
    }
}

TEST(DriveScan, WithAMouseTheDriveIsClickedAndThePointerHiddenWhileScanning) {
    FixtureTree drive;
    drive.file("A/ONE.TXT");
    ProgressWatch watch;
    int levelAtPick = 99, levelAtDone = 99;
    Script script;
    script.act([&watch] { watch.layOver(); }).click(40, 20);  // the splash
    script.click(2, 2).click(5, 5);                            // Files, Select drive
    script.act([&levelAtPick] { levelAtPick = platform::pointerState().visibility; });
    script.click(26, 12);                                      // the blank after C
    script.act([&levelAtDone] { levelAtDone = platform::pointerState().visibility; });
    script.shot("done").click(30, 20);
    RunResult run = runProgram(script, machineWith(true, {{'C', drive.root()}}));

    ASSERT_EQ(watch.states().size(), 2u);
    // The prompt hides the pointer again after the pick; the scan hides it once more and shows
    // it once when it is done.
    EXPECT_EQ(levelAtDone, levelAtPick - 1);
    for (const Counts& counts : watch.states()) EXPECT_EQ(counts.pointerLevel, levelAtPick - 2);
    EXPECT_TRUE(rowsMatch(run.shot("done"), {{13, dialogRow("scanning--> C:\\")},
                                             {14, dialogRow("Directories 2")},
                                             {15, dialogRow("Files       1")},
                                             {16, dialogRow("done....")},
                                             {17, dialogRow("press any key")}}));
    // The click that ends "press any key" closes the dialog and the Files menu.
    EXPECT_NE(run.stopReason.find("click"), std::string::npos);
    EXPECT_TRUE(rowsMatch(run.finalScreen, {{5, {fill(0x17)}}, {14, {fill(0x17)}}}));
}

// A first scan of C, then more steps; the catalog's records are kept to compare.
struct ScannedTwice {
    FixtureTree drive;
    CatalogEntry* headAfterFirstScan = nullptr;
    IndexNode* indexAfterFirstScan = nullptr;
    FileEntry* listRecord = nullptr;

    Script firstScanThen() {
        drive.file("KEEP.TXT");
        drive.file("SUB/KEEP.TXT");
        Script script;
        script.type(" ").type("FSC").type(" ");
        script.act([this] {
            headAfterFirstScan = catalogHead;
            indexAfterFirstScan = indexRoot;
            // a tagged result list, as a search would leave it
            listRecord = new FileEntry{catalogHead, nullptr, 0, 0};
            listHead[1] = listRecord;
            listTagged[1] = 1;
        });
        return script;
    }
};

TEST(DriveScan, PickWithoutADriveLeavesCatalogAndListsAsTheyWere) {
    struct PickCase {
        const char* label;
        std::string keys;
        bool removeDrive;
    } cases[] = {{"Escape", "\x1b", false}, {"a letter without a drive", "E", false},
                 {"a drive whose directory is gone", "C", true}};
    for (const PickCase& c : cases) {
        SCOPED_TRACE(c.label);
        ScannedTwice scans;
        Script script = scans.firstScanThen();
        if (c.removeDrive) script.act([&scans] { scans.drive.remove(""); });
        script.type("FS").type(c.keys).shot("after");
        RunResult run = runProgram(script, driveC(scans.drive.root()));

        EXPECT_EQ(catalogHead, scans.headAfterFirstScan);
        EXPECT_EQ(indexRoot, scans.indexAfterFirstScan);
        EXPECT_EQ(catalogPaths(), (std::vector<std::string>{"C:\\KEEP.TXT", "C:\\SUB\\KEEP.TXT"}));
        EXPECT_EQ(listHead[1], scans.listRecord);
        EXPECT_EQ(listTagged[1], 1);
        // The dialog and the Files menu are closed; the menu bar waits with nothing over it.
        EXPECT_TRUE(rowsMatch(run.shot("after"), {{4, {fill(0x17)}}, {11, {fill(0x17)}}, {13, {fill(0x17)}}}));
    }
}

TEST(DriveScan, NewScanDiscardsEveryListEvenTaggedOnes) {
    ScannedTwice scans;
    Script script = scans.firstScanThen();
    script.act([&scans] { scans.drive.file("NEW.TXT"); });
    script.type("FSC").type(" ");
    runProgram(script, driveC(scans.drive.root()));

    EXPECT_EQ(listHead[1], nullptr);
    EXPECT_EQ(listTagged[1], 0);
    EXPECT_EQ(catalogPaths(), (std::vector<std::string>{"C:\\KEEP.TXT", "C:\\SUB\\KEEP.TXT", "C:\\NEW.TXT"}));
}

}  // namespace
}  // namespace zelkor::test
