// Bad input in the drop-number dialog: non-numbers, huge numbers, signs, blanks, leading zeros,
// lines of 126 characters and empty lines. A number of the page marks its entry; any other
// number is ignored; anything that is not a number (a number beyond the 16-bit range included)
// closes the dialog. The list loses only what was marked, no file changes, and the program goes
// on: the list is shown again, then Exit.
#include <gtest/gtest.h>

#include "support/fixture_tree.h"
#include "support/program_run.h"
#include "support/program_state.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

using Paths = std::vector<std::string>;

enum class Verdict { marks, ignored, closes };

struct NumberCase {
    std::string line;
    Verdict verdict;
    int entry = 0;  // the entry marked, for Verdict::marks
};

TEST(DropNumberInput, NumbersOfThePageMarkOthersAreIgnoredTheRestClose) {
    const NumberCase cases[] = {
        {"1", Verdict::marks, 1},
        {"+2", Verdict::marks, 2},
        {"   3", Verdict::marks, 3},
        {"0003", Verdict::marks, 3},
        {std::string(125, '0') + "1", Verdict::marks, 1},  // 126 characters, the value 1
        {"0", Verdict::ignored},
        {"-0", Verdict::ignored},
        {"-1", Verdict::ignored},
        {"4", Verdict::ignored},
        {"32767", Verdict::ignored},
        {"-32768", Verdict::ignored},
        {"32768", Verdict::closes},
        {"-32769", Verdict::closes},
        {"99999999999999999999", Verdict::closes},
        {std::string(126, '9'), Verdict::closes},
        {std::string(126, ' '), Verdict::closes},
        {"", Verdict::closes},
        {"   ", Verdict::closes},
        {"1 ", Verdict::closes},
        {"1" + std::string(125, ' '), Verdict::closes},
        {"+", Verdict::closes},
        {"-", Verdict::closes},
        {"+-1", Verdict::closes},
        {"1a", Verdict::closes},
        {"one", Verdict::closes},
        {"1.5", Verdict::closes},
        {"0x1", Verdict::closes},
        {"1\xff", Verdict::closes},
    };
    const Paths all = {"C:\\TMP1.TXT", "C:\\TMP2.TXT", "C:\\SUB\\TMP3.TXT"};
    for (const NumberCase& c : cases) {
        SCOPED_TRACE("line '" + c.line + "'");
        FixtureTree tree;
        tree.file("TMP1.TXT");
        tree.file("TMP2.TXT");
        tree.file("SUB/TMP3.TXT");
        const std::vector<std::string> before = tree.wholeTree();
        Script script;
        script.type(" ");
        scanDrive(script);
        search(script, 'F', {"TMP"});
        script.type("LDAR").typeAhead(c.line + "\r").shot("after");
        if (c.verdict != Verdict::closes) script.enter();  // the empty line closes it
        script.type("A").shot("again").enter().enter().escape();
        RunResult run = runToExit(script, driveC(tree.root()));

        const auto& after = run.shot("after");
        EXPECT_EQ(screenShows(after, "drop number...?"), c.verdict != Verdict::closes) << describeScreen(after);
        EXPECT_EQ(screenShows(after, "dropped #"), c.verdict == Verdict::marks) << describeScreen(after);
        if (c.verdict == Verdict::marks) {
            EXPECT_TRUE(screenShows(after, "dropped #" + std::to_string(c.entry)));
        }
        Paths left = all;
        if (c.verdict == Verdict::marks) left.erase(left.begin() + (c.entry - 1));
        EXPECT_EQ(listPaths(), std::vector<Paths>{left});
        // The list shown again holds what is left, numbered from 1.
        EXPECT_TRUE(textAt(run.shot("again"), 35, 7, "1  C:\\" + left[0].substr(3)));
        EXPECT_EQ(tree.wholeTree(), before);
    }
}

}  // namespace
}  // namespace zelkor::test
