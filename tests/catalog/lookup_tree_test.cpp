// The lookup tree over the catalog chain: its shape for small name counts, which record each
// node points at, and the search that the deletion uses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/name_index.h"
#include "catalog/records.h"
#include "screen/window_stack.h"
#include "support/machine_fixture.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

using namespace zelkor::catalog;

// A catalog chain of the given names, in this order; record i lies in directory i.
FileEntry* chainOf(const std::vector<std::string>& names) {
    FileEntry* head = nullptr;
    FileEntry** tail = &head;
    std::int16_t dir = 0;
    for (const std::string& name : names) {
        *tail = new FileEntry{NameString(name), dir++, 0, nullptr};
        tail = &(*tail)->next;
    }
    return head;
}

// The tree written in order, each node in parentheses: "((A)B)" is B with its left child A.
// A node without an entry shows as "-".
std::string shapeOf(const IndexNode* node) {
    if (node == nullptr) return "";
    std::string name = node->entry == nullptr ? "-" : node->entry->name.str();
    return "(" + shapeOf(node->left) + name + shapeOf(node->right) + ")";
}

// Every node points at the first record of its name's run.
bool entriesStartRuns(const IndexNode* node, const FileEntry* chain) {
    if (node == nullptr) return true;
    const FileEntry* first = chain;
    while (first != nullptr && !sameText(first->name, node->entry->name)) first = first->next;
    return first == node->entry && entriesStartRuns(node->left, chain) &&
           entriesStartRuns(node->right, chain);
}

struct IndexCase {
    std::vector<std::string> chain;
    std::int32_t distinctNames;
    std::string shape;
};

TEST(LookupTree, ShapeAndFillForSmallNameCounts) {
    const IndexCase cases[] = {
        {{"A"}, 1, "(A)"},
        {{"A", "B"}, 2, "((A)B)"},
        {{"A", "B", "C"}, 3, "((A)B(C))"},
        // depth 3: root, left child, its left and right children; no right child at the root
        {{"A", "B", "C", "D"}, 4, "(((A)B(C))D)"},
        {{"A", "B", "C", "D", "E"}, 5, "(((A)B(C))D(E))"},
        // depth 4: the root holds the eighth name over a full left subtree of the first seven
        {{"A", "B", "C", "D", "E", "F", "G", "H"}, 8, "((((A)B(C))D((E)F(G)))H)"},
        // name runs: one node per run, each pointing at the run's first record
        {{"A", "B", "B", "B", "C", "C"}, 3, "((A)B(C))"},
        {{"README", "README.TXT", "readme"}, 3, "((README)README.TXT(readme))"},
    };
    for (const IndexCase& c : cases) {
        SCOPED_TRACE(c.shape);
        FileEntry* chain = chainOf(c.chain);
        auto* root = new IndexNode{};
        ServiceRun run = onScriptedMachine(Script{}, [&] { buildIndex(root, c.distinctNames, chain); });
        EXPECT_TRUE(run.completed);
        EXPECT_EQ(shapeOf(root), c.shape);
        EXPECT_TRUE(entriesStartRuns(root, chain));
        EXPECT_FALSE(textAt(currentScreen(), 1, 1, "bombed"));
        releaseIndexTree(root);
        releaseChain(chain);
    }
}

TEST(LookupTree, EmptyCatalogGivesTheRootAloneAndBombed) {
    auto* root = new IndexNode{};
    ServiceRun run = onScriptedMachine(Script{}, [&] {
        screen::windowStackStartup();
        screen::initWindowStack(7, 1);
        buildIndex(root, 0, nullptr);
    });
    EXPECT_TRUE(run.completed);
    EXPECT_EQ(shapeOf(root), "(-)");
    EXPECT_TRUE(rowsMatch(currentScreen(), {{1, {{"bombed", 0x17}, fill(0x07)}}}));
    releaseIndexTree(root);
}

TEST(LookupTree, FindEndsOnTheNameOrTheLastNodeOfItsPath) {
    FileEntry* chain = chainOf({"A", "B", "C", "C", "D", "E"});
    auto* root = new IndexNode{};
    onScriptedMachine(Script{}, [&] { buildIndex(root, 5, chain); });  // (((A)B(C))D(E))
    struct Lookup {
        std::string name, endsOn;
    } lookups[] = {{"A", "A"}, {"B", "B"}, {"C", "C"}, {"D", "D"}, {"E", "E"},
                   // not in the catalog: the search path's last node
                   {"BB", "C"}, {"0", "A"}, {"Z", "E"}, {"CC", "C"}, {"DD", "E"}};
    for (const Lookup& l : lookups) {
        IndexNode* node = root;
        findInIndex(node, l.name);
        EXPECT_EQ(node->entry->name.str(), l.endsOn) << "looking up " << l.name;
    }
    IndexNode* node = root;
    findInIndex(node, "C");
    EXPECT_EQ(node->entry, chain->next->next);  // the first C of the run
    releaseIndexTree(root);
    releaseChain(chain);
}

}  // namespace
}  // namespace zelkor::test
