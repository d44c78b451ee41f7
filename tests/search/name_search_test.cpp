#include <gtest/gtest.h>

#include "screen/window_stack.h"
#include "search/hand_catalog.h"
#include "search/list_store.h"
#include "search/name_search.h"
#include "support/machine_fixture.h"
#include "support/program_run.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

using Names = std::vector<std::string>;

// Names that begin with, end with or contain the strings of the cases below, and some that
// only nearly do; erased files that would match; README in three directories.
const std::vector<HandFile> kFiles = {
    {"A.EXT", 1},   {"A.EX", 2},    {"A.TEX", 3},      {"BREACH", 0},     {"BREAD", 2},
    {"READ.ME", 1}, {"README", 0},  {"README", 2},     {"README", 1},     {"README.TXT", 0},
    {"README.TXT", 3}, {"TEXT", 2}, {"X.BAK", 0},      {"XBAK", 3},       {"X.BA", 1},
    {"BAK.DAT", 2}, {"OLD.BAK", 2, 1}, {"REAL.TMP", 3, 1}, {"readme.doc", 1}, {"VERYLONGFILE", 4},
};

// After the splash: the catalog in place, then the Search menu item and the typed lines.
Script searchScript(std::string_view item, std::initializer_list<std::string_view> lines) {
    Script script;
    script.type("x").act([] { installCatalog(kFiles); });
    script.type("s").type(item);
    for (std::string_view l : lines) script.line(l);
    script.shot("result").escape();  // answers "press any key"; then closes the Search menu
    return exitFromMenuBar(script);
}

struct SearchCase {
    const char* item;                      // Search menu letter
    std::initializer_list<std::string_view> lines;  // typed lines, the empty one included
    Names expected;                        // list A afterwards, in order
};

TEST(NameSearch, EachSearchFindsWhatItsRuleMatches) {
    const SearchCase cases[] = {
        // First: the name begins with the string; erased and lower-case names never match.
        {"f", {"rea", ""}, {"READ.ME@1", "README@1", "README@2", "README@0", "README.TXT@3", "README.TXT@0"}},
        {"F", {"readme.txt", ""}, {"README.TXT@0", "README.TXT@3"}},
        // Partial: anywhere in the name.
        {"p", {"read", ""},
         {"BREAD@2", "READ.ME@1", "README@1", "README@2", "README@0", "README.TXT@3", "README.TXT@0"}},
        // Extension: the last characters, dot or none; longer strings keep their last three.
        {"e", {"bak", ""}, {"X.BAK@0", "XBAK@3"}},
        {"e", {".bak", ""}, {"X.BAK@0", "XBAK@3"}},
        {"e", {"text", ""}, {"A.EXT@1", "TEXT@2"}},
        {"e", {"ex", ""}, {"A.EX@2", "A.TEX@3"}},
        // Two strings: each file once; the order of the strings only reorders equal names.
        {"f", {"re", "readme", ""}, {"READ.ME@1", "README@1", "README@2", "README@0", "README.TXT@3", "README.TXT@0"}},
        {"f", {"readme", "re", ""}, {"READ.ME@1", "README@0", "README@1", "README@2", "README.TXT@3", "README.TXT@0"}},
        // README alone in an empty list: its three directories as first, third, second.
        {"f", {"readme", ""}, {"README@0", "README@1", "README@2", "README.TXT@3", "README.TXT@0"}},
        {"f", {"erased", "old.bak", "real", ""}, {}},
        {"f", {"zzz", ""}, {}},
        {"f", {""}, {}},
    };
    for (const SearchCase& c : cases) {
        RunResult run = runProgram(searchScript(c.item, c.lines), machineWith(false));
        std::string what = std::string(c.item) + " " + std::string(*c.lines.begin());
        EXPECT_TRUE(run.finished) << what << ": " << run.stopReason;
        EXPECT_EQ(listOf(1), c.expected) << what;
        EXPECT_EQ(listsInUse(), c.expected.empty() ? 0 : 1) << what;
        int resultRow = 12 + static_cast<int>(c.lines.size());  // below the header and the prompts
        EXPECT_TRUE(textAt(run.shot("result"), 25, resultRow, c.expected.empty() ? "no success " : "success "))
            << what;
    }
}

TEST(NameSearch, TheDialogAsTheUserSeesIt) {
    RunResult run = runProgram(searchScript("f", {"rea", ""}), machineWith(false));
    const auto& s = run.shot("result");
    auto interior = [](std::string text) {
        text.resize(29, ' ');
        return Row{blanks(23, 0x17), {"│", 0x70}, {text, 0x70}, {"│", 0x70}, blanks(1, 0x07), fill(0x17)};
    };
    EXPECT_TRUE(rowsMatch(s, {
        {10, {blanks(8, 0x17), blanks(15, 0x07), {"╒═════════", 0x70}, {"First Search", 0x70},
              {"════════╕", 0x70}, fill(0x17)}},
        {11, interior("Enter up to 10 strings")},
        {12, interior("Enter string 1: rea")},
        {13, interior("Enter string 2: ")},
        {14, interior("success")},
        {15, interior("press any key")},
        {20, interior("")},
        {21, {blanks(23, 0x17), {"╘═════════════════════════════╛", 0x70}, blanks(1, 0x07), fill(0x17)}},
        {22, {blanks(24, 0x17), blanks(31, 0x07), fill(0x17)}},
    }));
    EXPECT_EQ(run.shots.back().cursorColumn, 14);  // behind "press any key"
}

TEST(NameSearch, TitlesFollowTheSearchType) {
    const std::pair<const char*, const char*> cases[] = {
        {"p", "╒════════Partial Search═══════╕"}, {"e", "╒══File Name Extension Search═╕"},
    };
    for (auto [item, top] : cases) {
        RunResult run = runProgram(searchScript(item, {""}), machineWith(false));
        EXPECT_TRUE(textAt(run.shot("result"), 24, 10, top));
    }
}

TEST(NameSearch, TypesOutsideOneToThreeRunTheFirstSearch) {
    for (std::int16_t type : {std::int16_t{0}, std::int16_t{4}, std::int16_t{-1}}) {
        Script script;
        script.line("rea").enter().shot("result").type(" ");
        ServiceRun run = onScriptedMachine(script, [type] {
            screen::windowStackStartup();
            screen::initWindowStack(7, 1);
            installCatalog(kFiles);
            search::searchDialog(type);
        });
        EXPECT_TRUE(run.completed) << run.stopReason;
        ASSERT_EQ(run.shots.size(), 1u);
        EXPECT_TRUE(textAt(run.shots[0].screen, 34, 10, "First Search")) << type;
        EXPECT_EQ(listOf(1).size(), 6u) << type;
    }
}

TEST(NameSearch, WithTenListsInUseNothingIsSearchedOrStored) {
    Script script;
    script.type("x").act([] {
        installCatalog(kFiles);
        for (std::int16_t slot = 1; slot <= 10; ++slot) installList(slot, {{"L", slot}});
    });
    script.type("sf").line("rea").enter().shot("result").escape();
    RunResult run = runToExit(script, machineWith(false));
    EXPECT_TRUE(textAt(run.shot("result"), 25, 14, "no success"));
    for (std::int16_t slot = 1; slot <= 10; ++slot) EXPECT_EQ(listOf(slot), Names{"L@" + std::to_string(slot)});
}

TEST(NameSearch, EachSearchTakesTheNextFreeSlot) {
    Script script;
    script.type("x").act([] { installCatalog(kFiles); });
    // The key that answers "press any key" is the Search menu's next choice.
    script.type("sf").line("bre").enter();   // list A
    script.type("p").line("zzz").enter();    // nothing: the slot stays free
    script.type("e").line("bak").enter();    // list B
    script.escape();
    RunResult run = runToExit(script, machineWith(false));
    EXPECT_EQ(listOf(1), (Names{"BREACH@0", "BREAD@2"}));
    EXPECT_EQ(listOf(2), (Names{"X.BAK@0", "XBAK@3"}));
    EXPECT_EQ(listsInUse(), 2);
}

TEST(NameSearch, TenStringsAreTheMostAndLongOnesAreCut) {
    Script script;
    script.type("x").act([] { installCatalog(kFiles); });
    script.type("sf");
    for (const char* s : {"q1", "q2", "q3", "q4", "q5", "q6", "q7", "q8", "q9", "verylongfilename"}) script.line(s);
    script.shot("result").escape();
    RunResult run = runToExit(script, machineWith(false));
    // The tenth string, cut to its first twelve characters, is the whole name; no eleventh prompt.
    EXPECT_EQ(listOf(1), Names{"VERYLONGFILE@4"});
    EXPECT_TRUE(rowsMatch(run.shot("result"), {
        {17, {blanks(23, 0x17), {"│Enter string 10: verylongfile│", 0x70}, blanks(1, 0x07), fill(0x17)}},
        {18, {blanks(23, 0x17), {"│name                         │", 0x70}, blanks(1, 0x07), fill(0x17)}},
        {19, {blanks(23, 0x17), {"│success                      │", 0x70}, blanks(1, 0x07), fill(0x17)}},
    }));
}

}  // namespace
}  // namespace zelkor::test
