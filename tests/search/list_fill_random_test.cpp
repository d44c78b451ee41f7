// A new list is filled in chain order without walking it, the name searches test short names in
// their keys, and the duplicate finder asks each record's neighbours; here each is held against
// the plain rule, entry for entry, over random catalogs.
#include <gtest/gtest.h>

#include <random>

#include "catalog/name_index.h"
#include "input/text_helpers.h"
#include "screen/window_stack.h"
#include "search/duplicates.h"
#include "search/list_fill.h"
#include "search/name_search.h"
#include "search/plain_rules.h"
#include "support/machine_fixture.h"
#include "support/program_state.h"

namespace zelkor::test {
namespace {

using catalog::CatalogEntry;
using catalog::FileEntry;
using catalog::listHead;

class AgainstThePlainRule : public ::testing::Test {
protected:
    void SetUp() override { releaseProgramState(); }
    void TearDown() override { releaseAll(); }
    void releaseAll() {
        catalog::releaseChain(reference);
        releaseProgramState();
    }
    FileEntry* reference = nullptr;
};

CatalogShape randomShape(std::mt19937& rng) {
    CatalogShape shape;
    shape.files = 1 + static_cast<int>(rng() % 120);
    shape.dirs = 1 + static_cast<int>(rng() % 12);
    shape.scanOrder = rng() % 4 != 0;
    shape.twins = rng() % 6 == 0;
    shape.unsorted = rng() % 8 == 0;
    return shape;
}

TEST_F(AgainstThePlainRule, AFillBuildsTheListAddToListBuildsFromAnyRecords) {
    std::mt19937 rng(20250611);
    for (int trial = 0; trial < 4000; ++trial) {
        releaseAll();
        catalog::foldedNames = static_cast<std::uint8_t>(rng() % 3 == 0);
        installRandomCatalog(rng, randomShape(rng));
        // Mostly a free slot; now and then one holding a list already (made the plain way),
        // or no list slot at all.
        std::int16_t slot = 3;
        const auto where = rng() % 10;
        if (where == 0) slot = static_cast<std::int16_t>(rng() % 2 == 0 ? 0 : 11);
        if (where == 1) {
            for (const CatalogEntry* r = catalog::catalogHead; r != catalog::catalogEnd; ++r) {
                if (rng() % 3 == 0) {
                    plainAdd(reference, *r);
                    plainAdd(listHead[slot], *r);
                }
            }
        }
        const auto keep = 1 + rng() % 4;  // how densely the records match
        std::vector<bool> picked;
        for (const CatalogEntry* r = catalog::catalogHead; r != catalog::catalogEnd; ++r) picked.push_back(rng() % keep == 0);
        bool anyPicked = false;
        if (slot >= 1 && slot <= 10) {
            for (std::size_t i = 0; i < picked.size(); ++i) {
                if (picked[i]) plainAdd(reference, catalog::catalogHead[i]);
            }
        }
        for (bool p : picked) anyPicked = anyPicked || p;
        std::size_t asked = 0;
        bool found = search::fillList(slot, [&](const CatalogEntry& r) {
            EXPECT_EQ(&r, catalog::catalogHead + asked) << "asked once for each record, in chain order";
            return picked[asked++];
        });
        EXPECT_EQ(asked, picked.size()) << "trial " << trial;
        EXPECT_EQ(found, anyPicked) << "trial " << trial;
        const FileEntry* filled = slot >= 1 && slot <= 10 ? listHead[slot] : nullptr;
        ASSERT_EQ(chainText(filled), chainText(reference)) << "trial " << trial;
    }
}

// A piece of a catalog name (its start, end or middle), so that long strings match too; or a
// string over the catalog's alphabet, most short, some as long as a search string may be.
std::string randomPiece(std::mt19937& rng) {
    const auto records = static_cast<std::size_t>(catalog::catalogEnd - catalog::catalogHead);
    if (records > 0 && rng() % 2 == 0) {
        std::string name(catalog::catalogHead[rng() % records].name());
        std::size_t length = 1 + rng() % std::min<std::size_t>(name.size(), catalog::kMaxNameLength);
        std::size_t from = rng() % 3 == 0 ? 0 : rng() % (name.size() - length + 1);
        return name.substr(from, length);
    }
    static const char kLetters[] = {'A', 'B', '.', 'a', '\xE9'};
    std::size_t length = rng() % 6 == 0 ? 9 + rng() % 4 : 1 + rng() % 3;
    std::string s;
    while (s.size() < length) s += kLetters[rng() % 5];
    return s;
}

// A search string: a piece, now and then ending in a zero byte, which no name holds.
std::string randomString(std::mt19937& rng) {
    std::string s = randomPiece(rng);
    if (rng() % 20 == 0) {
        if (s.size() == catalog::kMaxNameLength) s.pop_back();
        s += '\0';
    }
    return s;
}

TEST_F(AgainstThePlainRule, NameSearchesStoreTheListOfTheirRules) {
    std::mt19937 rng(611);
    for (int trial = 0; trial < 4000; ++trial) {
        releaseAll();
        CatalogShape shape = randomShape(rng);
        shape.unsorted = false;  // a scan's catalog is sorted; the fill's own test takes any order
        installRandomCatalog(rng, shape);
        const auto type = static_cast<std::int16_t>(rng() % 5);  // 0 and 4 match nothing
        input::SearchString strings[input::kMaxSearchStrings + 1];
        std::vector<std::string> typed;
        const auto count = static_cast<std::int16_t>(1 + rng() % 3);
        for (std::int16_t i = 1; i <= count; ++i) {
            typed.push_back(randomString(rng));
            strings[i].assign(typed.back());
        }
        reference = plainSearch(type, typed);
        bool found = search::runNameSearch(type, 1, count, strings);
        EXPECT_EQ(found, reference != nullptr) << "trial " << trial;
        ASSERT_EQ(chainText(listHead[1]), chainText(reference)) << "trial " << trial << ", type " << type;
    }
}

TEST_F(AgainstThePlainRule, TheDuplicateFinderStoresEveryNameRunOfTwoOrMore) {
    constexpr int kTrials = 1500;
    Script script;
    for (int i = 0; i < kTrials; ++i) script.type(" ");  // each answers "press any key"
    std::mt19937 rng(4711);
    ServiceRun run = onScriptedMachine(script, [&] {
        screen::windowStackStartup();
        screen::initWindowStack(7, 1);
        for (int trial = 0; trial < kTrials; ++trial) {
            releaseAll();
            catalog::foldedNames = static_cast<std::uint8_t>(rng() % 3 == 0);
            installRandomCatalog(rng, randomShape(rng));
            reference = plainDuplicates();
            search::findDuplicates();
            ASSERT_EQ(chainText(listHead[1]), chainText(reference)) << "trial " << trial;
        }
    });
    EXPECT_TRUE(run.completed) << run.stopReason;
}

}  // namespace
}  // namespace zelkor::test
