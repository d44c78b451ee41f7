// The drive changes while the scan runs (the scan has no waits, so a watch over the progress
// window acts when it sees a given number of directories counted) or between two scans: a directory removed
// with its subdirectories already in the table, replaced by a file or by a link out of the
// drive, the drive's whole directory gone. The scan reads what is there when it gets to it and
// goes on quietly; the deletion afterwards erases only files of the catalog, counts the gone ones
// as erased, and the program goes on to a normal end.
#include <gtest/gtest.h>
#include <unistd.h>

#include "catalog/records.h"
#include "progress_watch.h"
#include "support/fixture_tree.h"
#include "support/program_run.h"
#include "support/program_state.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

using Paths = std::vector<std::string>;

// Read in this order: the root, A, B, A1, B1, A2.
void makeTree(const FixtureTree& tree) {
    tree.file("ROOT.TXT");
    tree.file("A/ONE.TXT");
    tree.file("A/A1/TWO.TXT");
    tree.file("A/A1/A2/THREE.TXT");
    tree.file("B/FOUR.TXT");
    tree.file("B/B1/FIVE.TXT");
}

Paths catalogPaths() {
    Paths paths;
    for (const catalog::CatalogEntry* e = catalog::catalogHead; e != catalog::catalogEnd; ++e) {
        paths.push_back(catalog::directoryPath(e->dirIndex()).str() + std::string(e->name()));
    }
    return paths;
}

struct Change {
    const char* what;
    std::size_t after;  // directories counted when it happens (one more has been read by then)
    std::function<void(const FixtureTree& drive, const FixtureTree& outside)> make;
    const char* directories;  // the final count line
    Paths catalog;            // after the scan
    std::vector<std::string> left;  // the drive's regular files after everything found is erased
};

TEST(ChangesDuringScan, TheScanReadsWhatIsThereAndTheDeletionErasesOnlyCatalogFiles) {
    const Change changes[] = {
        {"a directory removed with its subdirectory already in the table", 2,
         [](const FixtureTree& d, const FixtureTree&) { d.remove("A"); }, "Directories 5",
         {"C:\\B\\B1\\FIVE.TXT", "C:\\B\\FOUR.TXT", "C:\\A\\ONE.TXT", "C:\\ROOT.TXT"}, {}},
        {"a directory replaced by a file before it is read", 1,
         [](const FixtureTree& d, const FixtureTree&) {
             d.remove("B");
             d.file("B", "a file now");
         },
         "Directories 5",
         {"C:\\A\\ONE.TXT", "C:\\ROOT.TXT", "C:\\A\\A1\\A2\\THREE.TXT", "C:\\A\\A1\\TWO.TXT"}, {"B"}},
        {"a directory replaced by a link out of the drive", 1,
         [](const FixtureTree& d, const FixtureTree& outside) {
             d.remove("B");
             ASSERT_EQ(symlink(outside.root().c_str(), d.hostPath("B").c_str()), 0);
         },
         "Directories 5",
         {"C:\\A\\ONE.TXT", "C:\\ROOT.TXT", "C:\\A\\A1\\A2\\THREE.TXT", "C:\\A\\A1\\TWO.TXT"}, {}},
        {"the drive's whole directory removed", 1,
         [](const FixtureTree& d, const FixtureTree&) { d.remove(""); }, "Directories 4",
         {"C:\\A\\ONE.TXT", "C:\\ROOT.TXT"}, {}},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        FixtureTree drive, outside;
        makeTree(drive);
        outside.file("FOUR.TXT", "not the drive's");
        outside.file("B1/FIVE.TXT", "not the drive's");
        const std::vector<std::string> outsideBefore = outside.wholeTree();
        ProgressWatch watch;
        watch.afterDirectories(change.after, [&] { change.make(drive, outside); });
        Script script;
        script.act([&watch] { watch.layOver(); }).type(" ");
        script.type("FSC").shot("scanned").type(" ");
        Paths scanned;
        script.act([&scanned] { scanned = catalogPaths(); });
        search(script, 'E', {"TXT"});
        tagLists(script, "A");
        script.type("FD").type("Y").shot("erased").escape();
        search(script, 'P', {"O"});
        RunResult run = runToExit(script, driveC(drive.root()));

        EXPECT_TRUE(screenShows(run.shot("scanned"), change.directories)) << describeScreen(run.shot("scanned"));
        EXPECT_EQ(scanned, change.catalog);
        // Gone files count as erased: nothing is reported.
        EXPECT_FALSE(screenShows(run.shot("erased"), "not erased")) << describeScreen(run.shot("erased"));
        std::vector<std::string> left;
        if (drive.exists("")) {
            for (const auto& [path, contents] : drive.snapshot()) left.push_back(path);
        }
        EXPECT_EQ(left, change.left);
        EXPECT_EQ(outside.wholeTree(), outsideBefore);
        EXPECT_EQ(deletedInCatalog().size(), change.catalog.size());
    }
}

TEST(ChangesDuringScan, ADirectoryRemovedBetweenTwoScansIsGoneFromTheCatalogAndTheLists) {
    FixtureTree drive;
    makeTree(drive);
    Script script;
    script.type(" ");
    scanDrive(script);
    search(script, 'E', {"TXT"});
    script.act([&drive] { drive.remove("A"); });
    scanDrive(script);
    Paths lists;
    script.act([&lists] { lists.push_back(std::to_string(listPaths().size())); });
    search(script, 'E', {"TXT"});
    RunResult run = runToExit(script, driveC(drive.root()));
    EXPECT_EQ(lists, Paths{"0"});  // the second scan emptied every list
    EXPECT_EQ(catalogPaths(), (Paths{"C:\\B\\B1\\FIVE.TXT", "C:\\B\\FOUR.TXT", "C:\\ROOT.TXT"}));
    EXPECT_EQ(listPaths(), (std::vector<Paths>{{"C:\\B\\B1\\FIVE.TXT", "C:\\B\\FOUR.TXT", "C:\\ROOT.TXT"}}));
}

}  // namespace
}  // namespace zelkor::test
