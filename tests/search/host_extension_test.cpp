// File Extension with host names (--long-names): a name matches when it ends with a dot and the
// whole string (a typed leading dot dropped, letters in either case), and something stands
// before that dot. The default mode's rule (the last three characters, dot or none) stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/fixture_tree.h"
#include "support/program_run.h"
#include "support/program_state.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

using Paths = std::vector<std::string>;

class HostExtension : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"a.log", "b.LOG", "ChangeLog", "x.blog", ".log", "a..log", "x.tar.gz", "y.gz",
                                 "archive.tar", ".bashrc", "notes.LoG.txt", "f.averylongext", "sub/deep.Log"}) {
            tree.file(name);
        }
    }

    // The list an extension search for the strings makes, sorted; empty when it found nothing.
    Paths found(std::initializer_list<const char*> strings, bool longNames = true) {
        Script script;
        script.type(" ");
        scanDrive(script);
        search(script, 'E', strings);
        platform::MachineSetup setup = driveC(tree.root());
        setup.longNames = longNames;
        runToExit(script, setup);
        std::vector<std::vector<std::string>> lists = listPaths();
        if (lists.empty()) return {};
        Paths paths = lists.front();
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    FixtureTree tree;
};

TEST_F(HostExtension, ANameMatchesByWhatFollowsADotWithSomethingBeforeIt) {
    struct Case {
        std::initializer_list<const char*> strings;
        Paths expected;
    };
    const Case cases[] = {
        {{"log"}, {"C:\\a..log", "C:\\a.log", "C:\\b.LOG", "C:\\sub\\deep.Log"}},  // not ChangeLog, x.blog, .log
        {{".LOG"}, {"C:\\a..log", "C:\\a.log", "C:\\b.LOG", "C:\\sub\\deep.Log"}},
        {{"tar.gz"}, {"C:\\x.tar.gz"}},
        {{"gz"}, {"C:\\x.tar.gz", "C:\\y.gz"}},
        {{"tar"}, {"C:\\archive.tar"}},
        {{"txt"}, {"C:\\notes.LoG.txt"}},
        {{"averylongext"}, {"C:\\f.averylongext"}},  // twelve characters, not cut to three
        {{"bashrc"}, {}},                             // a leading dot starts no extension
        {{".bashrc"}, {}},
        {{"og"}, {}},
        {{"blog", "gz"}, {"C:\\x.blog", "C:\\x.tar.gz", "C:\\y.gz"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.strings.begin());
        EXPECT_EQ(found(c.strings), c.expected);
    }
}

// Short names keep the rule of the last three characters: a typed BLOG is cut to LOG, which ends
// A.LOG and A~1.LOG (a..log) but not X~1.BLO (x.blog) or CHANGE~1 (ChangeLog).
TEST_F(HostExtension, ShortNamesKeepTheLastThreeCharacters) {
    EXPECT_EQ(found({"blog"}, false), (Paths{"C:\\A.LOG", "C:\\A~1.LOG", "C:\\B.LOG", "C:\\SUB\\DEEP.LOG"}));
}

}  // namespace
}  // namespace zelkor::test
