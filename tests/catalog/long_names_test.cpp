// With long names the disk services name every entry by its host name: the catalog holds host
// names (case kept, up to 255 bytes), orders them with ASCII letters folded, and the searches
// match their characters, typed as Unicode; a host name a long-name DOS could not hold keeps its
// short name. The report (of host paths) and the deletion use the host's own bytes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "catalog/records.h"
#include "support/fixture_tree.h"
#include "support/program_run.h"
#include "support/program_state.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

using Paths = std::vector<std::string>;

const std::string kLongest = std::string(251, 'n') + ".txt";  // 255 bytes, the most Linux allows

platform::MachineSetup longNames(const FixtureTree& tree) {
    platform::MachineSetup setup = driveC(tree.root());
    setup.longNames = true;
    return setup;
}

// The catalog as full paths, an erased file's marked '*'.
Paths catalogPaths() {
    Paths paths;
    for (const catalog::CatalogEntry* e = catalog::catalogHead; e != catalog::catalogEnd; ++e) {
        paths.push_back((e->deleted() ? "*" : "") + catalog::directoryPath(e->dirIndex()).str() + std::string(e->name()));
    }
    return paths;
}

class LongNames : public ::testing::Test {
protected:
    void SetUp() override {
        for (const std::string& name :
             {std::string("package.json"), std::string("Makefile"), std::string("README"), std::string("readme"),
              std::string(".profile"), std::string("archive.tar.gz"), std::string("style.css~"),
              std::string("~lock.tmp"), std::string("caf\xC3\xA9.txt"), std::string("bad\xFF.txt"),
              std::string("snow\xE2\x98\x83.txt"), kLongest, std::string("a:b"), std::string("Sub Dir/Readme"),
              std::string("Sub Dir/package.json"), std::string("Sub Dir/PACKAGE.JSON")}) {
            tree.file(name);
        }
    }
    FixtureTree tree;
};

TEST_F(LongNames, TheCatalogHoldsHostNamesInFoldedOrderAndShortNamesOnlyWhereNeeded) {
    Script script;
    script.type(" ").type("FS").type("C").shot("scanned").type(" ");
    RunResult run = runToExit(script, longNames(tree));

    // Folded order ('~' after the letters, '.' before them); names equal but for case by their
    // bytes; "a:b" cannot be held and keeps its short name, A_B~1.
    EXPECT_EQ(catalogPaths(), (Paths{"C:\\.profile", "C:\\archive.tar.gz", "C:\\A_B~1", "C:\\bad\xFF.txt",
                                     "C:\\caf\xC3\xA9.txt", "C:\\Makefile", "C:\\" + kLongest,
                                     "C:\\Sub Dir\\PACKAGE.JSON", "C:\\package.json", "C:\\Sub Dir\\package.json",
                                     "C:\\README", "C:\\Sub Dir\\Readme", "C:\\readme",
                                     "C:\\snow\xE2\x98\x83.txt", "C:\\style.css~", "C:\\~lock.tmp"}));
    EXPECT_EQ(catalog::directoryPath(1).str(), "C:\\Sub Dir\\");
    EXPECT_TRUE(screenShows(run.shot("scanned"), "Files       16"));
}

struct SearchCase {
    char kind;
    std::vector<const char*> strings;
    Paths found;
};

TEST_F(LongNames, SearchesMatchTheCharactersWithLettersInEitherCase) {
    const SearchCase cases[] = {
        {'F', {"pack"}, {"C:\\package.json", "C:\\Sub Dir\\PACKAGE.JSON", "C:\\Sub Dir\\package.json"}},
        {'E', {"json"}, {"C:\\package.json", "C:\\Sub Dir\\PACKAGE.JSON", "C:\\Sub Dir\\package.json"}},
        {'P', {"CSS~"}, {"C:\\style.css~"}},
        {'P', {"\x82"}, {"C:\\caf\xC3\xA9.txt"}},  // code page 437's e acute, typed, finds the UTF-8 one
        {'P', {"\u2603"}, {"C:\\snow\xE2\x98\x83.txt"}},  // a character code page 437 lacks
        {'F', {"a_b~"}, {"C:\\A_B~1"}},
        {'F', {"NNNNNNNNNNNN"}, {"C:\\" + kLongest}},  // typed strings stay cut to 12 characters
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.strings.front());
        Script script;
        script.type(" ");
        scanDrive(script);
        script.type("S").type(std::string(1, c.kind));
        for (const char* s : c.strings) script.lineOfCharacters(s);
        script.enter().escape();
        runToExit(script, longNames(tree));
        ASSERT_EQ(listPaths().size(), 1u);
        std::vector<std::string> found = listPaths()[0];
        std::sort(found.begin(), found.end());
        Paths want = c.found;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(found, want);
    }
}

// Typed with host names, a search string is twelve characters, whatever their bytes, and its
// echo shows them; only ASCII letters are folded.
TEST(LongNameSearch, TypedStringsAreTwelveCharactersShownAsTyped) {
    FixtureTree tree;
    const std::string twelve = "写真写真写真写真写真写真";  // 36 bytes
    for (const std::string& name : {twelve + ".txt", std::string("写真写真.txt"), std::string("Привет.md"),
                                    std::string("привет.md")}) {
        tree.file(name);
    }
    Script script;
    script.type(" ");
    scanDrive(script);
    script.type("SF").lineOfCharacters(twelve + "写").shot("typed").enter().escape();
    script.type("SF").lineOfCharacters("При").enter().escape();
    platform::MachineSetup setup = driveC(tree.root());
    setup.longNames = true;
    RunResult run = runToExit(script, setup);
    ASSERT_EQ(listPaths().size(), 2u);
    EXPECT_EQ(listPaths()[0], std::vector<std::string>{"C:\\" + twelve + ".txt"});  // not 写真写真.txt
    EXPECT_EQ(listPaths()[1], std::vector<std::string>{"C:\\Привет.md"});            // Cyrillic case kept
    // The search window's interior is 29 columns: the echo goes on on the next row, and the
    // row's last cell, too narrow for a wide character, stays blank.
    EXPECT_TRUE(rowsMatch(run.shot("typed"), {
        {12, {blanks(23, 0x17), {"│Enter string 1: 写真写真写真 │", 0x70}, blanks(1, 0x07), fill(0x17)}},
        {13, {blanks(23, 0x17), {"│写真写真写真写               │", 0x70}, blanks(1, 0x07), fill(0x17)}},
    }));
}

TEST_F(LongNames, DuplicatesAreNamesEqualButForCase) {
    Script script;
    script.type(" ");
    scanDrive(script);
    script.type("SD").escape();
    runToExit(script, longNames(tree));
    ASSERT_EQ(listPaths().size(), 1u);
    std::vector<std::string> found = listPaths()[0];
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (Paths{"C:\\README", "C:\\Sub Dir\\PACKAGE.JSON", "C:\\Sub Dir\\Readme",
                            "C:\\Sub Dir\\package.json", "C:\\package.json", "C:\\readme"}));
}

TEST_F(LongNames, TheReportWritesHostBytesAndTheDeletionErasesByHostNames) {
    FixtureTree out;
    Script script;
    script.type(" ");
    scanDrive(script);
    search(script, 'F', {"pack", "bad", "a_b"});
    tagLists(script, "A");
    script.type("FT").line(out.hostPath("Report of the week.txt")).escape();
    deleteTagged(script, "Y");
    const std::vector<std::string> before = tree.wholeTree();
    runToExit(script, longNames(tree));

    // The report is for the host: its name a host path, its lines the files' host paths.
    EXPECT_EQ(out.contents("Report of the week.txt"),
              tree.hostPath("a:b") + "\n" + tree.hostPath("bad\xFF.txt") + "\n" + tree.hostPath("Sub Dir/PACKAGE.JSON") +
                  "\n" + tree.hostPath("Sub Dir/package.json") + "\n" + tree.hostPath("package.json") + "\n");
    for (const char* gone : {"a:b", "bad\xFF.txt", "package.json", "Sub Dir/package.json", "Sub Dir/PACKAGE.JSON"}) {
        EXPECT_FALSE(tree.exists(gone)) << gone;
    }
    for (const char* kept : {"README", "readme", "Sub Dir/Readme", "caf\xC3\xA9.txt", "Makefile"}) {
        EXPECT_EQ(tree.contents(kept), std::string("contents of ") + kept) << kept;
    }
}

TEST(LongNameClash, AHostNameThatReadsAsAShownShortNameIsShownByItsOwn) {
    // WHAT?.TXT cannot be held and is named first (byte order): it is shown as WHAT_~1.TXT, so the
    // file whose host name is WHAT_~1.TXT is shown by its own short name, WHAT_~~1.TXT.
    FixtureTree tree;
    tree.file("WHAT?.TXT");
    tree.file("WHAT_~1.TXT");
    Script script;
    script.type(" ");
    scanDrive(script);
    search(script, 'F', {"what_~1"});
    tagLists(script, "A");
    deleteTagged(script, "Y");
    platform::MachineSetup setup = driveC(tree.root());
    setup.longNames = true;
    runToExit(script, setup);
    EXPECT_EQ(catalogPaths(), (Paths{"*C:\\WHAT_~1.TXT", "C:\\WHAT_~~1.TXT"}));
    EXPECT_FALSE(tree.exists("WHAT?.TXT"));
    EXPECT_EQ(tree.contents("WHAT_~1.TXT"), "contents of WHAT_~1.TXT");
}

// Makes count levels of directories of the given name below dir, a file "levelN" in each, by
// descriptors: the deepest paths are longer than the host takes whole.
void makeDeepTree(const std::string& dir, const std::string& name, int count) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int level = 1; level <= count; ++level) {
        ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0) << level;
        int below = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        ASSERT_GE(below, 0) << level;
        fd = below;
        int file = openat(fd, ("level" + std::to_string(level)).c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(file, 0) << level;
        close(file);
    }
    close(fd);
}

TEST(LongNamePaths, PathsUpTo4095AreReadAndErasedAndDeeperOnesCounted) {
    // Sixteen levels of 250-byte names make C:\ and 4,016 more: read. The seventeenth would
    // make 4,270: not read, and counted.
    FixtureTree tree;
    makeDeepTree(tree.root(), std::string(250, 'd'), 17);
    Script script;
    script.type(" ").type("FS").type("C").shot("scanned").type(" ");
    search(script, 'F', {"level16", "level2"});
    tagLists(script, "A");
    script.type("FD").escape().type("Y").escape();  // the listing's first page (level16), then to the question
    platform::MachineSetup setup = driveC(tree.root());
    setup.longNames = true;
    RunResult run = runToExit(script, setup);

    EXPECT_TRUE(screenShows(run.shot("scanned"), "Directories 17"));
    EXPECT_TRUE(screenShows(run.shot("scanned"), "Files       16"));
    EXPECT_TRUE(screenShows(run.shot("scanned"), "dirs not read: 1"));
    EXPECT_EQ(catalog::directoryPath(16).size(), 3u + 16u * 251u);
    std::vector<std::string> erased = deletedInCatalog();  // in name order: level16 first
    ASSERT_EQ(erased.size(), 2u);
    EXPECT_EQ(erased[0], catalog::directoryPath(16).str() + "level16");
    // Gone from the host: the directory of level 16 holds only the seventeenth level now.
    std::string path = tree.root();
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 1; level <= 16 && fd >= 0; ++level) {
        int below = openat(fd, std::string(250, 'd').c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = below;
    }
    ASSERT_GE(fd, 0);
    EXPECT_NE(faccessat(fd, "level16", F_OK, AT_SYMLINK_NOFOLLOW), 0);
    EXPECT_EQ(faccessat(fd, std::string(250, 'd').c_str(), F_OK, AT_SYMLINK_NOFOLLOW), 0);
    close(fd);
}

}  // namespace
}  // namespace zelkor::test
