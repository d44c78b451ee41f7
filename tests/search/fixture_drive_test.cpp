// A search over a real tree scanned from disk: long host names reach the catalog as their
// short aliases, and the display shows them behind the end of their directory's path.
#include <gtest/gtest.h>

#include "search/hand_catalog.h"
#include "support/fixture_tree.h"
#include "support/program_run.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

class FixtureDrive : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* file : {"projects/web app/client/package.json", "projects/web app/client/index.js",
                                 "projects/README.md", "pack.txt"}) {
            tree.file(file, "x");
        }
    }
    FixtureTree tree;
};

TEST_F(FixtureDrive, AFirstSearchFindsTheAliasOfALongName) {
    Script script;
    script.type(" ").type("FS").type("C").type(" ");  // scan drive C, answer "press any key"
    script.type("sf").line("packag").enter().shot("search").escape();
    script.type("ld").type("a").shot("page").type(" ").enter().escape();
    RunResult run = runToExit(script, driveC(tree.root()));

    EXPECT_TRUE(textAt(run.shot("search"), 25, 14, "success "));
    EXPECT_EQ(listOf(1), std::vector<std::string>{"PACKAG~1.JSO@3"});
    EXPECT_EQ(catalog::directoryPath(3).str(), "C:\\PROJECTS\\WEBAPP~1\\CLIENT\\");
    // The path has 28 characters: its last 26 are shown, then the name.
    EXPECT_TRUE(rowMatches(run.shot("page"), 7, {blanks(21, 0x17), blanks(1, 0x07), {"│d", 0x71}, {"R", 0x70},
        {"op    │", 0x71}, blanks(1, 0x07), {"│", 0x71},
        {"1  \\PROJECTS\\WEBAPP~1\\CLIENT\\PACKAG~1.JSO   ", 0x70}, {"│", 0x71}, fill(0x17)}));
}

}  // namespace
}  // namespace zelkor::test
