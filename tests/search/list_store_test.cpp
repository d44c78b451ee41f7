/*
 * Exercises the list store's free-slot search, ordered additions, compaction, purge and drop on
 * small hand-made lists. The lists live in program-wide slots 1 to 10, with their tags held beside
 * them in a separate array, so every test works on shared state that has to be released before the
 * next arrangement is built. A test installs lists, makes the call, then compares either one
 * slot's entries as text or the whole slot layout. The layout checks rely on each list's first
 * entry carrying the number of the slot it started in.
 */
#include <gtest/gtest.h>

#include "catalog/name_index.h"
#include "search/hand_catalog.h"
#include "search/list_store.h"
#include "support/program_state.h"

namespace zelkor::test {
namespace {

using namespace zelkor::search;
using catalog::CatalogEntry;
using catalog::FileEntry;
using catalog::listHead;
using catalog::listTagged;
using Names = std::vector<std::string>;

// The lists and tags outlive a test object, so they are released on both sides of each test: a
// leftover list would change which slot is free or what compaction moves.
class ListStore : public ::testing::Test {
protected:
    void SetUp() override { releaseProgramState(); }
    void TearDown() override { releaseProgramState(); }
};

// A catalog record to add, kept in place while the lists copy it.
const CatalogEntry& file(const std::string& name, std::int32_t dir, std::uint8_t deleted = 0) {
    looseRecords().push_back(catalog::makeCatalogEntry(name, dir));
    if (deleted) looseRecords().back().markDeleted();
    return looseRecords().back();
}

// One-entry lists in the given slots; each list's entry is named after its slot.
void listsInSlots(std::initializer_list<int> slots) {
    // The digits after the L are what slotOrigins reads back, so a list can be recognised after it
    // has moved.
    for (int s : slots) installList(static_cast<std::int16_t>(s), {{"L" + std::to_string(s), 0}});
}

// For each slot 1..10 the slot whose list it now holds (0 for none).
std::vector<int> slotOrigins() {
    std::vector<int> out;
    for (int i = 1; i <= catalog::kMaxLists; ++i) {
        // Only the first entry's name counts: L10 gives 10. std::stoi throws when no number
        // follows the first character, so every list present must begin with an entry named this
        // way.
        out.push_back(listHead[i] == nullptr ? 0 : std::stoi(std::string(listHead[i]->name()).substr(1)));
    }
    return out;
}

// Eleven, one past the last slot, means that none is free; addToList ignores that number.
TEST_F(ListStore, NextFreeListIsTheLowestEmptySlotOrEleven) {
    EXPECT_EQ(nextFreeList(), 1);
    listsInSlots({1, 2, 3});
    EXPECT_EQ(nextFreeList(), 4);
    listsInSlots({4, 5, 6, 7, 8, 9, 10});
    EXPECT_EQ(nextFreeList(), 11);
}

struct AddCase {
    const char* what;
    std::vector<HandFile> before;  // the list as it stands
    std::vector<HandFile> added;   // given to addToList in this order
    // Each entry reads name@directory, with a star after it when the deleted flag is set.
    Names expected;
};

// A new entry goes before the entries of its name, unless that run starts the list; then it goes
// right behind the first entry. So X1 X2 X3 become X1, X3, X2 in an empty list, but X3, X2, X1
// behind A. An entry whose name and directory are already there is dropped, and the stored one
// keeps its deleted flag.
TEST_F(ListStore, AddToListKeepsNameOrderWithItsTieRuleAndNoRepeats) {
    const AddCase cases[] = {
        {"into an empty list", {}, {{"TMP", 1}}, {"TMP@1"}},
        {"the same entry twice", {}, {{"TMP", 1}, {"TMP", 1}}, {"TMP@1"}},
        {"one name, two directories", {{"A", 0}}, {{"TMP", 1}, {"TMP", 2}}, {"A@0", "TMP@2", "TMP@1"}},
        {"between two names", {{"AUTOEXEC.BAT", 0}, {"TMP", 0}}, {{"README.TXT", 2}},
         {"AUTOEXEC.BAT@0", "README.TXT@2", "TMP@0"}},
        {"before the first", {{"AUTOEXEC.BAT", 0}, {"TMP", 0}}, {{"A", 3}}, {"A@3", "AUTOEXEC.BAT@0", "TMP@0"}},
        {"after the last", {{"AUTOEXEC.BAT", 0}}, {{"ZZ", 3}}, {"AUTOEXEC.BAT@0", "ZZ@3"}},
        {"a prefix sorts first", {{"README.TXT", 0}}, {{"README", 0}}, {"README@0", "README.TXT@0"}},
        {"no case folding", {{"B", 0}}, {{"a", 0}, {"C", 0}}, {"B@0", "C@0", "a@0"}},
        {"bytes order unsigned", {{"Z", 0}}, {{"\xE9", 0}, {"A", 0}}, {"A@0", "Z@0", "\xE9@0"}},
        {"twelve bytes differing in the last", {{"READMEFILE.A", 0}}, {{"READMEFILE.B", 1}, {"READMEFILE.", 2}},
         {"READMEFILE.@2", "READMEFILE.A@0", "READMEFILE.B@1"}},
        {"X1 X2 X3 into an empty list", {}, {{"X", 1}, {"X", 2}, {"X", 3}}, {"X@1", "X@3", "X@2"}},
        {"X1 X2 X3 behind a smaller first", {{"A", 0}}, {{"X", 1}, {"X", 2}, {"X", 3}},
         {"A@0", "X@3", "X@2", "X@1"}},
        {"a repeat inside a run is found", {{"A", 0}}, {{"X", 1}, {"X", 2}, {"X", 3}, {"X", 2}, {"X", 1}},
         {"A@0", "X@3", "X@2", "X@1"}},
        {"the deleted flag is copied and not compared", {}, {{"X", 1, 1}, {"X", 1, 0}}, {"X@1*"}},
        {"a smaller name after larger ones", {}, {{"M", 0}, {"Z", 0}, {"B", 0}, {"N", 0}},
         {"B@0", "M@0", "N@0", "Z@0"}},
    };
    for (const AddCase& c : cases) {
        // Each case needs slot 3 empty again, or the previous case's entries would mix with its
        // own.
        releaseProgramState();
        installList(3, c.before);
        for (const HandFile& f : c.added) addToList(file(f.name, f.dir, f.deleted), 3);
        EXPECT_EQ(listOf(3), c.expected) << c.what;
    }
}

TEST_F(ListStore, AddToListIgnoresSlotsOutsideOneToTen) {
    listsInSlots({1, 10});
    const CatalogEntry& e = file("TMP", 4);
    addToList(e, 0);
    addToList(e, 11);
    addToList(e, -1);
    EXPECT_EQ(listOf(1), Names{"L1@0"});
    EXPECT_EQ(listOf(10), Names{"L10@0"});
    EXPECT_EQ(listsInUse(), 2);
}

struct CompactCase {
    std::initializer_list<int> slots;
    std::vector<int> expected;  // for slots 1..10, the slot the list came from
};

// Gaps are filled from the lowest slot up, which does not keep the lists' order. With 2, 4, 6, 8
// and 10 in use, slot 1 takes list 10, slot 3 takes list 8 and slot 5 takes list 6, giving 10, 2,
// 8, 4, 6.
TEST_F(ListStore, CompactionFillsEachGapWithTheHighestList) {
    const CompactCase cases[] = {
        {{1, 2, 5}, {1, 2, 5, 0, 0, 0, 0, 0, 0, 0}},
        {{2, 3}, {3, 2, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{1, 3, 4}, {1, 4, 3, 0, 0, 0, 0, 0, 0, 0}},
        {{10}, {10, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {{2, 4, 6, 8, 10}, {10, 2, 8, 4, 6, 0, 0, 0, 0, 0}},
    };
    for (const CompactCase& c : cases) {
        releaseProgramState();
        listsInSlots(c.slots);
        compactLists();
        EXPECT_EQ(slotOrigins(), c.expected);
    }
}

TEST_F(ListStore, AListKeepsItsTagWhenItMovesAndTheEmptiedSlotIsUntagged) {
    listsInSlots({1, 2, 5});
    listTagged[5] = 1;
    compactLists();
    // The vector starts at slot 1, so index 2 is slot 3, the gap that list 5 fills.
    EXPECT_EQ(slotOrigins()[2], 5);
    EXPECT_EQ(listTagged[3], 1);
    EXPECT_EQ(listTagged[5], 0);
    EXPECT_EQ(listTagged[1] + listTagged[2], 0);
}

TEST_F(ListStore, PurgeRemovesMarkedEntriesKeepsOrderAndClearsTheTag) {
    // The fourth value of an entry is the mark that purging acts on; the third is the deleted
    // flag, which alone does not remove an entry, so B@2 stays.
    installList(1, {{"A", 0}, {"A", 1, 0, 1}, {"B", 2, 1}, {"B", 3, 0, 1}, {"C", 4}}, 1);
    purgeDroppedEntries(1);
    EXPECT_EQ(listOf(1), (Names{"A@0", "B@2*", "C@4"}));
    EXPECT_EQ(listTagged[1], 0);

    installList(2, {{"A", 0}, {"B", 1}}, 1);
    purgeDroppedEntries(2);  // nothing marked: the same entries, rebuilt and untagged
    EXPECT_EQ(listOf(2), (Names{"A@0", "B@1"}));
    EXPECT_EQ(listTagged[2], 0);
}

TEST_F(ListStore, PurgeOfAnAllMarkerListFreesTheSlotForTheHighestList) {
    listsInSlots({1, 3, 4});
    // The list from listsInSlots is released first, because the slot is about to receive one with
    // every entry marked.
    catalog::releaseChain(listHead[1]);
    installList(1, {{"L1", 0, 0, 1}, {"M", 2, 0, 1}}, 1);
    listTagged[4] = 1;
    purgeDroppedEntries(1);
    // Emptying slot 1 sets off a full compaction: list 4 fills slot 1, then list 3 fills slot 2,
    // which was already free.
    EXPECT_EQ(slotOrigins(), (std::vector<int>{4, 3, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(listTagged[1], 1);  // list D moved in with its tag

    releaseProgramState();
    listsInSlots({1, 2});
    catalog::releaseChain(listHead[2]);
    installList(2, {{"L2", 0, 0, 1}});
    purgeDroppedEntries(2);  // the highest list emptied: nothing moves
    EXPECT_EQ(slotOrigins(), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// Unlike a purge that empties a list, a drop leaves the gap open, so the other lists keep their
// slots and tags. A free slot or a number outside 1 to 10 changes nothing.
TEST_F(ListStore, DropListFreesOneListAndItsTagOnly) {
    listsInSlots({1, 2});
    listTagged[1] = 1;
    listTagged[2] = 1;
    dropList(3);  // a free slot
    dropList(0);
    dropList(11);
    EXPECT_EQ(slotOrigins(), (std::vector<int>{1, 2, 0, 0, 0, 0, 0, 0, 0, 0}));
    dropList(1);
    EXPECT_EQ(listHead[1], nullptr);
    EXPECT_EQ(listTagged[1], 0);
    EXPECT_EQ(slotOrigins()[1], 2);  // no compaction here
    EXPECT_EQ(listTagged[2], 1);
}

}  // namespace
}  // namespace zelkor::test
