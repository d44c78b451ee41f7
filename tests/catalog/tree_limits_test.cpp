// Trees past the catalog's limits: deeper than its 80-character paths, more directories than its
// 500 slots, links that loop back, and 40,000 files in one directory. The scan keeps what fits, the searches and the
// deletion work on that, exactly the files found are erased, everything beyond the limits stays
// untouched, and the program goes on to a normal end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "catalog/records.h"
#include "support/fixture_tree.h"
#include "support/program_run.h"
#include "support/program_state.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

std::string numbered(const char* format, int i) {
    char text[32];
    std::snprintf(text, sizeof text, format, i);
    return text;
}

// The entries of the tree without those whose relative path is in gone.
std::vector<std::string> without(const std::vector<std::string>& tree, const std::vector<std::string>& gone) {
    std::vector<std::string> kept;
    for (const std::string& entry : tree) {
        bool erased = false;
        for (const std::string& path : gone) erased = erased || entry.rfind(path + " ", 0) == 0;
        if (!erased) kept.push_back(entry);
    }
    return kept;
}

// Scan C, show the counts, search, tag A, erase it, search again, exit.
RunResult scanSearchEraseAndExit(const FixtureTree& tree, char kind, std::initializer_list<const char*> strings) {
    Script script;
    script.type(" ").type("FSC").shot("scanned").type(" ");
    search(script, kind, strings);
    tagLists(script, "A");
    deleteTagged(script, "Y");
    search(script, 'P', {"F"});
    RunResult run = runToExit(script, driveC(tree.root()));
    return run;
}

TEST(TreeLimits, ATreeDeeperThanThePathsHoldIsErasedUpToItsLastKeptDirectoryOnly) {
    FixtureTree tree;
    // Thirty levels of eight-letter names: C:\ and eight levels make 75 characters, the ninth
    // would make 84, so levels 9 and below are neither kept nor read.
    std::string path;
    std::vector<std::string> kept;
    for (int level = 0; level <= 30; ++level) {
        std::string file = path + numbered("FILE%04d.TXT", level);
        tree.file(file);
        if (level <= 8) kept.push_back(file);
        path += numbered("LEVEL%03d", level + 1) + "/";
    }
    const std::vector<std::string> before = tree.wholeTree();
    RunResult run = scanSearchEraseAndExit(tree, 'F', {"FILE"});

    EXPECT_TRUE(screenShows(run.shot("scanned"), "Directories 9"));
    EXPECT_TRUE(screenShows(run.shot("scanned"), "Files       9"));
    EXPECT_EQ(catalog::directoryPath(8).size(), 75u);
    EXPECT_EQ(tree.wholeTree(), without(before, kept));
    EXPECT_EQ(deletedInCatalog().size(), 9u);
}

TEST(TreeLimits, SixHundredDirectoriesAreReadUpTo500AndOnlyTheFilesReadAreErased) {
    FixtureTree tree;
    std::vector<std::string> read;
    for (int i = 1; i <= 600; ++i) {
        std::string file = numbered("D%03d", i) + "/" + numbered("F%03d.TXT", i);
        tree.file(file);
        // Slots 1-498 hold D001-D498; slot 499 is overwritten by every later directory and read
        // once, with the last one found, D600.
        if (i <= 498 || i == 600) read.push_back(file);
    }
    const std::vector<std::string> before = tree.wholeTree();
    RunResult run = scanSearchEraseAndExit(tree, 'E', {"TXT"});

    EXPECT_TRUE(screenShows(run.shot("scanned"), "Directories 500"));
    EXPECT_TRUE(screenShows(run.shot("scanned"), "Files       499"));
    EXPECT_EQ(tree.wholeTree(), without(before, read));
    EXPECT_TRUE(tree.exists("D499/F499.TXT"));
    EXPECT_TRUE(tree.exists("D599/F599.TXT"));
    EXPECT_FALSE(tree.exists("D600/F600.TXT"));
}

TEST(TreeLimits, LinksThatLoopBackAreEntriesNotDirectoriesAndOnlyTheLinksAreErased) {
    FixtureTree tree;
    tree.file("SUB/FILE.TXT");
    ASSERT_EQ(symlink(".", tree.hostPath("SUB/SELF").c_str()), 0);
    ASSERT_EQ(symlink("..", tree.hostPath("SUB/UP").c_str()), 0);
    ASSERT_EQ(symlink("/", tree.hostPath("ROOT").c_str()), 0);
    const std::vector<std::string> before = tree.wholeTree();
    RunResult run = scanSearchEraseAndExit(tree, 'F', {"SELF", "UP", "ROOT"});

    // The links are entries of their directories, never entered: the scan ends at once.
    EXPECT_TRUE(screenShows(run.shot("scanned"), "Directories 2"));
    EXPECT_TRUE(screenShows(run.shot("scanned"), "Files       4"));
    EXPECT_EQ(tree.wholeTree(), without(before, {"SUB/SELF", "SUB/UP", "ROOT"}));
    EXPECT_EQ(tree.contents("SUB/FILE.TXT"), "contents of SUB/FILE.TXT");
}

TEST(TreeLimits, FortyThousandFilesInOneDirectory) {
    FixtureTree tree(FixtureTree::Storage::memory);
    std::vector<std::string> names;
    for (int i = 0; i < 40000; ++i) names.push_back(numbered("F%05d", i));
    tree.emptyFiles("BIG", names);
    tree.file("KEEP.TXT");
    RunResult run = scanSearchEraseAndExit(tree, 'F', {"F3999", "F0000"});

    EXPECT_TRUE(screenShows(run.shot("scanned"), "Directories 2"));
    EXPECT_TRUE(screenShows(run.shot("scanned"), "Files       40001"));
    EXPECT_EQ(deletedInCatalog().size(), 20u);
    for (int i : {0, 9, 39990, 39999}) EXPECT_FALSE(tree.exists("BIG/" + numbered("F%05d", i))) << i;
    for (int i : {10, 39989}) EXPECT_TRUE(tree.exists("BIG/" + numbered("F%05d", i))) << i;
    EXPECT_EQ(tree.entryCount("BIG"), 40000u - 20u);
    EXPECT_TRUE(tree.exists("KEEP.TXT"));
    // The further search (any name with an F) holds every file left.
    ASSERT_EQ(listPaths().size(), 1u);
    EXPECT_EQ(listPaths()[0].size(), 40000u - 20u);
}

}  // namespace
}  // namespace zelkor::test
