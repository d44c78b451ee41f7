// The scan's name tree and the catalog chain made from it: whatever order names arrive in, the
// chain is sorted, each name run starts with the first occurrence found and goes on with the
// others newest first, and the tree stays balanced.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "catalog/drive_scan.h"
#include "catalog/name_index.h"
#include "catalog/records.h"
#include "support/program_state.h"

namespace zelkor::test {
namespace {

using namespace zelkor::catalog;

using Arrival = std::pair<std::string, std::int16_t>;  // (name, directory) as the scan finds it

void insertAll(const std::vector<Arrival>& arrivals) {
    platform::SearchRecord record;
    for (const auto& [name, dir] : arrivals) {
        record.name = name;
        insertName(record, dir);
    }
}

// The catalog chain the arrivals must give: names ascending; within a run the first arrival,
// then the later ones, newest first.
std::vector<Arrival> expectedChain(const std::vector<Arrival>& arrivals) {
    std::map<std::string, std::vector<std::int16_t>> runs;  // byte order, as compareText
    for (const auto& [name, dir] : arrivals) runs[name].push_back(dir);
    std::vector<Arrival> chain;
    for (const auto& [name, dirs] : runs) {
        chain.emplace_back(name, dirs.front());
        for (auto it = dirs.rbegin(); it + 1 != dirs.rend(); ++it) chain.emplace_back(name, *it);
    }
    return chain;
}

std::vector<Arrival> chainContents() {
    std::vector<Arrival> chain;
    for (const FileEntry* e = catalogHead; e != nullptr; e = e->next) {
        chain.emplace_back(e->name.str(), e->dirIndex);
        EXPECT_EQ(e->deleted, 0);
    }
    return chain;
}

// Height of the subtree; checks on the way that every balance byte is right and within -1..1.
int checkedHeight(const NameTreeNode* node, bool& balanced) {
    if (node == nullptr) return 0;
    int left = checkedHeight(node->left, balanced);
    int right = checkedHeight(node->right, balanced);
    if (node->balance != right - left || std::abs(right - left) > 1) balanced = false;
    return 1 + std::max(left, right);
}

void collectInOrder(const NameTreeNode* node, std::vector<std::string>& names) {
    if (node == nullptr) return;
    collectInOrder(node->left, names);
    names.push_back(node->name.str());
    collectInOrder(node->right, names);
}

std::string nameNumber(int i) {
    char text[16];
    // "N00012" and "N00012.X": a name and a longer one it is a prefix of; lower case sorts last
    std::snprintf(text, sizeof text, i % 3 == 0 ? "N%05d.X" : (i % 7 == 0 ? "n%05d" : "N%05d"), i);
    return text;
}

struct ArrivalOrder {
    const char* label;
    std::vector<Arrival> arrivals;
};

// Directory order hands each directory's names over ascending: runs of ascending names, one
// directory after the other, some names in several directories.
std::vector<Arrival> ascendingRuns(int names, int directories) {
    std::vector<Arrival> arrivals;
    for (int d = 0; d < directories; ++d) {
        std::vector<std::string> listing;
        for (int i = d; i < names; i += 1 + d % 3) listing.push_back(nameNumber(i));
        std::sort(listing.begin(), listing.end());
        for (const std::string& name : listing) arrivals.emplace_back(name, static_cast<std::int16_t>(d));
    }
    return arrivals;
}

std::vector<ArrivalOrder> arrivalOrders() {
    std::vector<Arrival> runs = ascendingRuns(20000, 6);
    std::vector<Arrival> ascending = runs;
    std::stable_sort(ascending.begin(), ascending.end(),
                     [](const Arrival& a, const Arrival& b) { return a.first < b.first; });
    std::vector<Arrival> descending = runs;
    std::stable_sort(descending.begin(), descending.end(),
                     [](const Arrival& a, const Arrival& b) { return a.first > b.first; });
    std::vector<Arrival> shuffled = runs;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(12345));
    return {{"ascending runs", runs}, {"ascending", ascending}, {"descending", descending},
            {"random", shuffled}};
}

TEST(NameTree, ChainAndRunsForEveryArrivalOrderWithALogarithmicTree) {
    for (const ArrivalOrder& order : arrivalOrders()) {
        SCOPED_TRACE(order.label);
        releaseProgramState();
        insertAll(order.arrivals);
        std::vector<Arrival> expected = expectedChain(order.arrivals);

        std::vector<std::string> names;
        collectInOrder(nameTreeRoot, names);
        std::vector<std::string> distinct;
        for (const Arrival& a : expected) {
            if (distinct.empty() || distinct.back() != a.first) distinct.push_back(a.first);
        }
        EXPECT_EQ(names, distinct);
        EXPECT_EQ(distinctNameCount, static_cast<std::int32_t>(distinct.size()));

        bool balanced = true;
        int height = checkedHeight(nameTreeRoot, balanced);
        EXPECT_TRUE(balanced);
        double n = static_cast<double>(distinct.size());
        EXPECT_LE(height, 1.4405 * std::log2(n + 2) - 0.3277);  // the AVL height bound

        flattenTree(nameTreeRoot);
        releaseNameTree(nameTreeRoot);
        nameTreeRoot = nullptr;
        EXPECT_TRUE(chainContents() == expected);
        releaseCatalogChain();
    }
}

TEST(NameTree, OneNodePerNameWithFurtherOccurrencesNewestFirst) {
    releaseProgramState();
    insertAll({{"README", 0}, {"A.TXT", 0}, {"README", 2}, {"readme", 1}, {"README", 5},
               {"README.TXT", 3}});
    EXPECT_EQ(distinctNameCount, 4);
    // whatever rotations happened, README's node is its first occurrence with the others after
    const NameTreeNode* node = nameTreeRoot;
    while (node != nullptr && !sameText(node->name, "README")) {
        node = compareText("README", node->name) < 0 ? node->left : node->right;
    }
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->dirIndex, 0);
    ASSERT_NE(node->sameName, nullptr);
    EXPECT_EQ(node->sameName->dirIndex, 5);
    ASSERT_NE(node->sameName->next, nullptr);
    EXPECT_EQ(node->sameName->next->dirIndex, 2);
    EXPECT_EQ(node->sameName->next->next, nullptr);

    flattenTree(nameTreeRoot);
    releaseNameTree(nameTreeRoot);
    nameTreeRoot = nullptr;
    std::vector<Arrival> want = {{"A.TXT", 0}, {"README", 0}, {"README", 5}, {"README", 2},
                                 {"README.TXT", 3}, {"readme", 1}};
    EXPECT_TRUE(chainContents() == want);
    releaseCatalogChain();
}

TEST(NameTree, EmptyTreeLeavesTheChainEmpty) {
    releaseProgramState();
    flattenTree(nameTreeRoot);
    releaseNameTree(nameTreeRoot);
    EXPECT_EQ(catalogHead, nullptr);
    EXPECT_EQ(distinctNameCount, 0);
}

}  // namespace
}  // namespace zelkor::test
