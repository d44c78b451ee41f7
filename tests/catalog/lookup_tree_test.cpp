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

// A catalog chain of the given names, in this order; record i lies in directory i. Made on the
// machine, whose set-up forgets any earlier catalog.
void chainOf(const std::vector<std::string>& names) {
    releaseCatalogChain();
    std::int32_t dir = 0;
    for (const std::string& name : names) collectFile(name, dir++);
}

// The tree written in order, each node in parentheses: "((A)B)" is B with its left child A.
// A node without an entry shows as "-".
std::string shapeOf(const IndexNode* node) {
    if (node == nullptr) return "";
    std::string name = nodeEntry(node) == nullptr ? "-" : std::string(nodeEntry(node)->name());
    return "(" + shapeOf(leftChild(node)) + name + shapeOf(rightChild(node)) + ")";
}

// Every node points at the first record of its name's run.
bool entriesStartRuns(const IndexNode* node) {
    if (node == nullptr) return true;
    const CatalogEntry* first = catalogHead;
    while (first != catalogEnd && first->name() != nodeEntry(node)->name()) ++first;
    return first == nodeEntry(node) && entriesStartRuns(leftChild(node)) && entriesStartRuns(rightChild(node));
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
        ServiceRun run = onScriptedMachine(Script{}, [&] {
            chainOf(c.chain);
            buildIndex(c.distinctNames);
        });
        EXPECT_TRUE(run.completed);
        EXPECT_EQ(shapeOf(indexRoot), c.shape);
        EXPECT_TRUE(entriesStartRuns(indexRoot));
        EXPECT_FALSE(textAt(currentScreen(), 1, 1, "bombed"));
        releaseCatalogChain();
    }
}

TEST(LookupTree, EmptyCatalogGivesTheRootAloneAndBombed) {
    releaseCatalogChain();
    ServiceRun run = onScriptedMachine(Script{}, [&] {
        screen::windowStackStartup();
        screen::initWindowStack(7, 1);
        buildIndex(0);
    });
    EXPECT_TRUE(run.completed);
    EXPECT_EQ(shapeOf(indexRoot), "(-)");
    EXPECT_TRUE(rowsMatch(currentScreen(), {{1, {{"bombed", 0x17}, fill(0x07)}}}));
    releaseCatalogChain();
}

TEST(LookupTree, FindEndsOnTheNameOrTheLastNodeOfItsPath) {
    onScriptedMachine(Script{}, [&] {
        chainOf({"A", "B", "C", "C", "D", "E"});
        buildIndex(5);  // (((A)B(C))D(E))
    });
    struct Lookup {
        std::string name, endsOn;
    } lookups[] = {{"A", "A"}, {"B", "B"}, {"C", "C"}, {"D", "D"}, {"E", "E"},
                   // not in the catalog: the search path's last node
                   {"BB", "C"}, {"0", "A"}, {"Z", "E"}, {"CC", "C"}, {"DD", "E"}};
    for (const Lookup& l : lookups) {
        IndexNode* node = indexRoot;
        findInIndex(node, l.name);
        EXPECT_EQ(nodeEntry(node)->name(), l.endsOn) << "looking up " << l.name;
    }
    IndexNode* node = indexRoot;
    findInIndex(node, "C");
    EXPECT_EQ(nodeEntry(node), catalogHead + 2);  // the first C of the run
    releaseCatalogChain();
}

}  // namespace
}  // namespace zelkor::test
