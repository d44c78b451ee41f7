// The lookup tree over the catalog chain: its shape is grown first, pre-order with left subtrees
// filled first, then an in-order walk hands the k-th node the k-th name run. Its height is the
// smallest d with 2^d > n, so the recursion here stays shallow. Its nodes lie in one block in
// the order they are made.
#include <cstdint>
#include <vector>

#include "catalog/name_index.h"
#include "catalog/name_order.h"
#include "platform/machine/console.h"

namespace zelkor::catalog {

namespace {

struct IndexGrowth {
    std::int32_t wanted;  // nodes the tree is to have
    int depth;            // levels it may have
    std::uint32_t made;   // nodes made so far, the root included
};

void growIndex(std::uint32_t node, int level, IndexGrowth& growth) {
    if (level < growth.depth && growth.made < static_cast<std::uint32_t>(growth.wanted)) {
        std::uint32_t left = growth.made++;  // the node after this one, as every left child
        indexRoot[node].right |= IndexNode::kHasLeft;
        growIndex(left, level + 1, growth);
    }
    if (level < growth.depth && growth.made < static_cast<std::uint32_t>(growth.wanted)) {
        std::uint32_t right = growth.made++;
        indexRoot[node].right |= right;
        growIndex(right, level + 1, growth);
    }
}

// cursor: the first record of the next name run not yet given to a node.
void fillIndex(IndexNode* node, const CatalogEntry*& cursor) {
    if (cursor == catalogEnd) {
        platform::writeText("bombed");
        platform::writeLineEnd();
        return;
    }
    if (IndexNode* left = leftChild(node)) fillIndex(left, cursor);
    if (cursor != catalogEnd) {
        node->entry = static_cast<std::uint32_t>(cursor - catalogHead);
        const CatalogEntry* runStart = cursor;
        while (cursor != catalogEnd && sameEntryName(*cursor, *runStart)) ++cursor;
    }
    if (IndexNode* right = rightChild(node)) fillIndex(right, cursor);
}

}  // namespace

void buildIndex(std::int32_t n) {
    delete[] indexRoot;
    std::size_t nodes = n > 1 ? static_cast<std::size_t>(n) : 1;
    indexRoot = new IndexNode[nodes];
    int depth = 0;
    for (std::int64_t p = 1; p <= n; p *= 2) ++depth;
    IndexGrowth growth{n, depth, 1};
    growIndex(0, 1, growth);
    const CatalogEntry* cursor = catalogHead;
    fillIndex(indexRoot, cursor);
}

void findInIndex(IndexNode*& node, std::string_view name) {
    while (true) {
        int order = compareNames(name, nodeEntry(node)->name());
        if (order > 0 && node->rightNode() != 0) {
            node = rightChild(node);
        } else if (order < 0 && node->hasLeft()) {
            node = leftChild(node);
        } else {
            return;
        }
    }
}

void releaseChain(FileEntry*& head) {
    while (head != nullptr) {
        FileEntry* next = head->next;
        delete head;
        head = next;
    }
}

}  // namespace zelkor::catalog
