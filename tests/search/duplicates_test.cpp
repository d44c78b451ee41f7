/*
 * Runs the whole program by script to check how its duplicate search turns runs of equal names
 * into a new result list. findDuplicatesIn installs a hand-made catalog, types the command,
 * captures the result window and lets the program exit. The tests then read the lists from the
 * global list heads, which still hold them after the exit, and the window from the capture.
 */
#include <gtest/gtest.h>

#include "search/hand_catalog.h"
#include "support/program_run.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

using Names = std::vector<std::string>;

// The first key gets past the splash, and only then may the catalog go in, because start-up
// forgets an earlier one. Each earlier list holds one file named L with its slot as directory, so
// a changed list can be recognised; those records stay outside the catalog and add no duplicates.
RunResult findDuplicatesIn(std::vector<HandFile> files, int listsBefore = 0) {
    Script script;
    script.type("x").act([files, listsBefore] {
        installCatalog(files);
        for (int slot = 1; slot <= listsBefore; ++slot) {
            installList(static_cast<std::int16_t>(slot), {{"L", static_cast<std::int16_t>(slot)}});
        }
    });
    // The capture comes before the escape, while the result window is still up.
    script.type("sd").shot("result").escape();
    RunResult run = runToExit(script, machineWith(false));
    return run;
}

struct DuplicateCase {
    const char* what;
    std::vector<HandFile> files;  // in catalog order within each name run
    Names expected;               // the new list A
};

TEST(FindDuplicates, EveryRunOfTwoOrMoreGoesInWithItsOrder) {
    const DuplicateCase cases[] = {
        // The first run of the list reads r1, rk ... r2; every later run rk ... r1.
        {"runs of 2, 1 and 3",
         {{"A", 1}, {"A", 2}, {"B", 0}, {"C", 1}, {"C", 2}, {"C", 3}},
         {"A@1", "A@2", "C@3", "C@2", "C@1"}},
        {"a first run of 3", {{"X", 1}, {"X", 3}, {"X", 2}, {"Y", 0}}, {"X@1", "X@2", "X@3"}},
        {"a later run of 4", {{"A", 0}, {"A", 4}, {"M", 1}, {"M", 2}, {"M", 3}, {"M", 4}},
         {"A@0", "A@4", "M@4", "M@3", "M@2", "M@1"}},
        {"erased files are listed, flagged",
         {{"K", 0}, {"K", 1, 1}, {"Q", 2, 1}, {"Q", 3, 1}, {"Z", 0, 1}},
         {"K@0", "K@1*", "Q@3*", "Q@2*"}},
        {"neighbouring names are never merged", {{"README", 0}, {"README.TXT", 1}, {"READ", 2}}, {}},
        {"no duplicates", {{"A", 0}, {"B", 0}}, {}},
        {"an empty catalog", {}, {}},
    };
    // Each case is a fresh run of the program, so a list left by one case must be gone in the
    // next: the later cases expect no list in use.
    for (const DuplicateCase& c : cases) {
        RunResult run = findDuplicatesIn(c.files);
        EXPECT_EQ(listOf(1), c.expected) << c.what;
        EXPECT_EQ(listsInUse(), c.expected.empty() ? 0 : 1) << c.what;
        // Column 26 is the first interior cell, so "success " cannot match a "no success " there.
        EXPECT_TRUE(textAt(run.shot("result"), 26, 11, c.expected.empty() ? "no success " : "success "))
            << c.what;
    }
}

TEST(FindDuplicates, TheWindowAsTheUserSeesIt) {
    RunResult run = findDuplicatesIn({{"A", 1}, {"A", 2}});
    EXPECT_TRUE(rowsMatch(run.shot("result"), {
        {10, {blanks(8, 0x17), blanks(16, 0x07), {"┌─", 0x71}, {"Find Duplicates", 0x70}, {"─┐", 0x71}, fill(0x17)}},
        {11, {blanks(24, 0x17), {"│", 0x71}, {"success          ", 0x71}, {"│", 0x71}, blanks(1, 0x07), fill(0x17)}},
        {12, {blanks(24, 0x17), {"│", 0x71}, {"press any key    ", 0x71}, {"│", 0x71}, blanks(1, 0x07), fill(0x17)}},
        {14, {blanks(24, 0x17), {"│", 0x71}, blanks(17, 0x71), {"│", 0x71}, blanks(1, 0x07), fill(0x17)}},
        {15, {blanks(24, 0x17), {"└─────────────────┘", 0x71}, blanks(1, 0x07), fill(0x17)}},
        {16, {blanks(25, 0x17), blanks(19, 0x07), fill(0x17)}},
    }));
}

// The catalog does hold a duplicate, so the failure can only come from the lack of a free slot.
TEST(FindDuplicates, WithTenListsInUseNothingChanges) {
    RunResult run = findDuplicatesIn({{"A", 1}, {"A", 2}}, 10);
    EXPECT_TRUE(textAt(run.shot("result"), 26, 11, "no success"));
    for (std::int16_t slot = 1; slot <= 10; ++slot) EXPECT_EQ(listOf(slot), Names{"L@" + std::to_string(slot)});
}

TEST(FindDuplicates, TheNewListTakesTheNextFreeSlot) {
    RunResult run = findDuplicatesIn({{"A", 1}, {"A", 2}}, 3);
    EXPECT_EQ(listOf(4), (Names{"A@1", "A@2"}));
    EXPECT_EQ(listsInUse(), 4);
}

}  // namespace
}  // namespace zelkor::test
