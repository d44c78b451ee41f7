// Bad input at the search string prompt: lines of 126 characters and longer, empty lines, and
// control and extended keys inside a line. The line keeps what it can take, the search runs on
// the first 12 characters, and the program goes on: a further search, then Exit.
#include <gtest/gtest.h>

#include "support/fixture_tree.h"
#include "support/program_run.h"
#include "support/program_state.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

using Lists = std::vector<std::vector<std::string>>;

struct SearchMachine {
    FixtureTree c;
    SearchMachine() {
        c.file("LONGNAME.TXT");
        c.file("TMP1.TXT");
        c.file("SUB/TMP2.TXT");
    }
    platform::MachineSetup setup() const { return driveC(c.root()); }
};

// The First search dialog open at its first string, drive C scanned.
Script atFirstString() {
    Script script;
    script.type(" ");
    scanDrive(script);
    script.type("SF");
    return script;
}

// The interior row of the search window (screen columns 25-53), blanks included.
std::string interiorRow(const platform::ScreenImage& screen, int row) {
    std::string text;
    for (int column = 25; column <= 53; ++column) text += static_cast<char>(charAt(screen, column, row));
    return text;
}

// After the search: Escape answers "press any key" and closes the Search menu; a further
// search shows the program still works; then Exit.
RunResult finishAndExit(Script& script, const SearchMachine& machine) {
    script.shot("result").escape();
    search(script, 'F', {"TMP1"});
    exitFromMenuBar(script);
    return runProgram(script, machine.setup());
}

TEST(SearchStringInput, TheLineTakes126CharactersAndTheSearchTheFirst12) {
    for (int typed : {126, 127, 200}) {
        SCOPED_TRACE(typed);
        SearchMachine machine;
        const std::vector<std::string> before = machine.c.wholeTree();
        std::string line = "longname.txt" + std::string(static_cast<std::size_t>(typed) - 12, '-');
        Script script = atFirstString();
        script.type(line).shot("typed").enter().enter();
        RunResult run = finishAndExit(script, machine);
        ASSERT_TRUE(run.finished) << run.stopReason;

        // "Enter string 1: " and 126 characters: four full rows of 29 and 26 on the fifth.
        const auto& shot = run.shot("typed");
        EXPECT_EQ(interiorRow(shot, 12), "Enter string 1: longname.txt-");
        for (int row = 13; row <= 15; ++row) EXPECT_EQ(interiorRow(shot, row), std::string(29, '-')) << row;
        EXPECT_EQ(interiorRow(shot, 16), std::string(26, '-') + "   ");
        EXPECT_TRUE(textAt(run.shot("result"), 25, 18, "success "));
        EXPECT_EQ(listPaths(), (Lists{{"C:\\LONGNAME.TXT"}, {"C:\\TMP1.TXT"}}));
        EXPECT_EQ(machine.c.wholeTree(), before);
    }
}

TEST(SearchStringInput, AnEmptyFirstLineSearchesNothing) {
    SearchMachine machine;
    Script script = atFirstString();
    script.enter();
    RunResult run = finishAndExit(script, machine);
    ASSERT_TRUE(run.finished) << run.stopReason;
    EXPECT_TRUE(textAt(run.shot("result"), 25, 13, "no success"));
    EXPECT_EQ(listPaths(), (Lists{{"C:\\TMP1.TXT"}}));  // only the further search's list
}

TEST(SearchStringInput, ALineOfBlanksIsAStringThatMatchesNothing) {
    SearchMachine machine;
    Script script = atFirstString();
    script.line("   ").enter();
    RunResult run = finishAndExit(script, machine);
    ASSERT_TRUE(run.finished) << run.stopReason;
    EXPECT_TRUE(textAt(run.shot("result"), 25, 14, "no success"));
}

struct LineKeys {
    const char* name;
    std::vector<std::vector<std::uint8_t>> steps;  // each delivered at one wait
    const char* echo;      // what the line shows behind the prompt before Enter
    Lists lists;           // after the search of that line and the further search
};

TEST(SearchStringInput, ControlAndExtendedKeysInsideALine) {
    const Lists found = {{"C:\\TMP1.TXT", "C:\\SUB\\TMP2.TXT"}, {"C:\\TMP1.TXT"}};
    const Lists none = {{"C:\\TMP1.TXT"}};
    const LineKeys cases[] = {
        {"an extended key is no text", {{'t', 'm'}, {0, 72}, {'p'}}, "tmp", found},
        {"F12 is no text", {{'t', 'm'}, {0, 134}, {'p'}}, "tmp", found},
        {"Tab and Ctrl letters are no text", {{'t', 9, 1, 'm', 26, 'p', 31, 127}}, "tmp", found},
        {"Backspace takes the last character", {{'t', 'm', 'x', 8, 'p'}}, "tmp", found},
        {"Backspace on an empty line does nothing", {{8, 8, 't', 'm', 'p'}}, "tmp", found},
        {"Escape clears the line", {{'x', 'y', 'z', 27, 't', 'm', 'p'}}, "tmp", found},
        {"code 255 is a character of the string", {{'t', 'm', 'p', 255}}, "tmp\xff", none},
        // A lone 0 at the end of what was typed: the next key is taken as its scan code.
        {"a lone 0 swallows the next key", {{'t', 'm', 'p', 0}, {'x'}}, "tmp", found},
    };
    for (const LineKeys& c : cases) {
        SCOPED_TRACE(c.name);
        SearchMachine machine;
        const std::vector<std::string> before = machine.c.wholeTree();
        Script script = atFirstString();
        for (const auto& keys : c.steps) {
            platform::ScriptStep step;
            step.keys = keys;
            script.steps.push_back(step);
        }
        script.shot("typed").enter().enter();
        RunResult run = finishAndExit(script, machine);
        ASSERT_TRUE(run.finished) << run.stopReason;
        std::string echo = "Enter string 1: " + std::string(c.echo);
        EXPECT_EQ(interiorRow(run.shot("typed"), 12), echo + std::string(29 - echo.size(), ' '));
        EXPECT_EQ(listPaths(), c.lists);
        EXPECT_EQ(machine.c.wholeTree(), before);
    }
}

TEST(SearchStringInput, BackspaceTakesTheEchoBackAcrossTheWrap) {
    SearchMachine machine;
    Script script = atFirstString();
    script.typeAhead("tmp" + std::string(17, 'x')).shot("wrapped");  // 13 on the first row, 7 on the next
    script.typeAhead(std::string(17, '\b')).shot("erased").enter().enter();
    RunResult run = finishAndExit(script, machine);
    ASSERT_TRUE(run.finished) << run.stopReason;
    EXPECT_EQ(interiorRow(run.shot("wrapped"), 12), "Enter string 1: tmpxxxxxxxxxx");
    EXPECT_EQ(interiorRow(run.shot("wrapped"), 13), "xxxxxxx" + std::string(22, ' '));
    EXPECT_EQ(interiorRow(run.shot("erased"), 12), "Enter string 1: tmp" + std::string(10, ' '));
    EXPECT_EQ(interiorRow(run.shot("erased"), 13), std::string(29, ' '));
    EXPECT_EQ(listPaths(), (Lists{{"C:\\TMP1.TXT", "C:\\SUB\\TMP2.TXT"}, {"C:\\TMP1.TXT"}}));
}

}  // namespace
}  // namespace zelkor::test
