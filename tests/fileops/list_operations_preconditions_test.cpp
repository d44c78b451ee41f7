#include <gtest/gtest.h>

#include "support/fixture_tree.h"
#include "support/program_run.h"

namespace zelkor::test {
namespace {

// Delete files and Text file output open nothing before a scan, nor after one while no list
// exists: the Files menu stays as it was.
class ListOperationWithoutAList : public ::testing::TestWithParam<char> {};

TEST_P(ListOperationWithoutAList, OpensNothing) {
    const std::string item(1, GetParam());
    FixtureTree tree;
    tree.file("A.TXT");
    Script script;
    script.type(" ").type("F").shot("menu").type(item).shot("no catalog").escape();
    scanDrive(script);
    script.type("F").shot("menu 2").type(item).shot("no list").escape();
    RunResult run = runToExit(script, driveC(tree.root()));
    EXPECT_EQ(run.shot("no catalog"), run.shot("menu"));
    EXPECT_EQ(run.shot("no list"), run.shot("menu 2"));
}

INSTANTIATE_TEST_SUITE_P(FilesMenu, ListOperationWithoutAList, ::testing::Values('D', 'T'),
                         [](const ::testing::TestParamInfo<char>& p) {
                             return p.param == 'D' ? std::string("DeleteFiles") : std::string("TextFileOutput");
                         });

}  // namespace
}  // namespace zelkor::test
