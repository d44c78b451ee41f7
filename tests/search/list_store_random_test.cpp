// The list store's additions resume from the search's insertion point; here they are checked
// against the plain walk of the list, entry for entry, over random catalogs and searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "catalog/name_index.h"
#include "search/hand_catalog.h"
#include "search/list_store.h"
#include "search/plain_rules.h"
#include "support/program_state.h"

namespace zelkor::test {
namespace {

using namespace zelkor::search;
using catalog::CatalogEntry;
using catalog::FileEntry;
using catalog::listHead;

// Names over a tiny alphabet, so that equal names, prefixes and long runs are common: short
// ones, and ones of up to sixteen bytes that share a prefix longer than eight (those past twelve
// lie outside their records). A byte above 127 checks that bytes order unsigned.
std::string randomName(std::mt19937& rng) {
    static const char kLetters[] = {'A', 'B', '.', '\xE9'};
    std::uniform_int_distribution<int> shortLength(1, 3), longLength(9, 16), letter(0, 3);
    bool isLong = rng() % 4 == 0;
    std::string name = isLong ? "AB.AB.AB" : "";
    int length = isLong ? longLength(rng) : shortLength(rng);
    while (static_cast<int>(name.size()) < length) name += kLetters[letter(rng) % (isLong ? 2 : 4)];
    return name;
}

std::int32_t randomDir(std::mt19937& rng, int dirs) {
    // Now and then an index past the catalog's directories, which the point's stamps do not
    // hold, to walk the run instead.
    if (std::uniform_int_distribution<int>(0, 200)(rng) == 0) return 600;
    return std::uniform_int_distribution<int>(0, dirs - 1)(rng);
}

// A catalog chain in memory: sorted by name, unique (name, directory), runs in random order. The
// catalog's directories are 0 .. dirs - 1.
std::vector<CatalogEntry> randomCatalog(std::mt19937& rng, int files, int dirs) {
    catalog::dirCount = dirs - 1;
    std::set<std::pair<std::string, int>> seen;
    std::vector<std::pair<std::string, CatalogEntry>> named;
    for (int i = 0; i < files; ++i) {
        std::string name = randomName(rng);
        std::int32_t dir = randomDir(rng, dirs);
        if (!seen.insert({name, dir}).second) continue;
        CatalogEntry e = catalog::makeCatalogEntry(name, dir);
        if (rng() % 4 == 0) e.markDeleted();
        named.emplace_back(name, e);
    }
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return compareText(a.first, b.first) < 0; });
    std::vector<CatalogEntry> chain;
    for (const auto& n : named) chain.push_back(n.second);
    return chain;
}

class ListStoreAgainstPlainWalk : public ::testing::Test {
protected:
    void SetUp() override { releaseProgramState(); }
    void TearDown() override {
        releaseProgramState();
        catalog::releaseChain(reference);
    }
    FileEntry* reference = nullptr;
};

TEST_F(ListStoreAgainstPlainWalk, SearchesOfSeveralStringsBuildTheSameList) {
    std::mt19937 rng(20240611);
    for (int trial = 0; trial < 3000; ++trial) {
        releaseProgramState();
        catalog::releaseChain(reference);
        std::vector<CatalogEntry> catalogChain = randomCatalog(rng, 1 + static_cast<int>(rng() % 120),
                                                            1 + static_cast<int>(rng() % 12));
        // Some trials start from a list that is already there (built the plain way).
        if (rng() % 3 == 0) {
            for (const CatalogEntry& e : catalogChain) {
                if (rng() % 4 == 0) {
                    plainAdd(reference, e);
                    plainAdd(listHead[4], e);
                }
            }
        }
        InsertionPoint point;
        int passes = 1 + static_cast<int>(rng() % 4);
        for (int pass = 0; pass < passes; ++pass) {
            unsigned keep = 1 + rng() % 4;  // how densely this string matches
            for (const CatalogEntry& e : catalogChain) {
                if (rng() % keep != 0) continue;
                plainAdd(reference, e);
                addToList(e, 4, point);
            }
        }
        ASSERT_EQ(chainText(listHead[4]), chainText(reference)) << "trial " << trial;
    }
}

TEST_F(ListStoreAgainstPlainWalk, AdditionsInAnyOrderBuildTheSameList) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 3000; ++trial) {
        releaseProgramState();
        catalog::releaseChain(reference);
        std::vector<CatalogEntry> pool = randomCatalog(rng, 1 + static_cast<int>(rng() % 60),
                                                    1 + static_cast<int>(rng() % 6));
        InsertionPoint point;
        int additions = static_cast<int>(rng() % 150);
        for (int i = 0; i < additions; ++i) {
            const CatalogEntry& e = pool[rng() % pool.size()];
            plainAdd(reference, e);
            if (rng() % 5 == 0) {
                addToList(e, 2);  // the plain call: no point of its own
                point = InsertionPoint{};
            } else {
                addToList(e, 2, point);
            }
        }
        ASSERT_EQ(chainText(listHead[2]), chainText(reference)) << "trial " << trial;
    }
}

TEST_F(ListStoreAgainstPlainWalk, APointGivenAnotherSlotOrAnEmptiedListStartsAfresh) {
    std::mt19937 rng(99);
    for (int trial = 0; trial < 1000; ++trial) {
        releaseProgramState();
        std::vector<CatalogEntry> pool = randomCatalog(rng, 80, 5);
        FileEntry* expected[3] = {};
        InsertionPoint point;  // one point shared by two lists, and kept across a drop
        for (int i = 0; i < 200; ++i) {
            std::int16_t slot = static_cast<std::int16_t>(1 + rng() % 2);
            if (rng() % 40 == 0) {
                dropList(slot);
                catalog::releaseChain(expected[slot]);
                continue;
            }
            const CatalogEntry& e = pool[rng() % pool.size()];
            plainAdd(expected[slot], e);
            addToList(e, slot, point);
        }
        EXPECT_EQ(chainText(listHead[1]), chainText(expected[1])) << "trial " << trial;
        EXPECT_EQ(chainText(listHead[2]), chainText(expected[2])) << "trial " << trial;
        catalog::releaseChain(expected[1]);
        catalog::releaseChain(expected[2]);
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace zelkor::test
