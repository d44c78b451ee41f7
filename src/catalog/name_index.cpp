// The lookup tree over the catalog chain: its shape is grown first, pre-order with left subtrees
// filled first, then an in-order walk hands the k-th node the k-th name run. Its height is the
// smallest d with 2^d > n, so the recursion here stays shallow.
#include <cstdint>

#include "catalog/binary_tree.h"
#include "catalog/name_index.h"
#include "platform/machine/console.h"

namespace zelkor::catalog {

namespace {

struct IndexGrowth {
    std::int32_t wanted;  // nodes the tree is to have
    int depth;            // levels it may have
    std::int32_t made;    // nodes made so far, the root included
};

void growIndex(IndexNode* node, int level, IndexGrowth& growth) {
    if (level < growth.depth && growth.made < growth.wanted) {
        node->left = new IndexNode{};
        ++growth.made;
        growIndex(node->left, level + 1, growth);
    }
    if (level < growth.depth && growth.made < growth.wanted) {
        node->right = new IndexNode{};
        ++growth.made;
        growIndex(node->right, level + 1, growth);
    }
}

// cursor: the first record of the next name run not yet given to a node.
void fillIndex(IndexNode* node, FileEntry*& cursor) {
    if (cursor == nullptr) {
        platform::writeText("bombed");
        platform::writeLineEnd();
        return;
    }
    if (node->left != nullptr) fillIndex(node->left, cursor);
    node->entry = cursor;
    if (cursor != nullptr) {
        const FileEntry* runStart = cursor;
        while (cursor != nullptr && sameText(cursor->name, runStart->name)) cursor = cursor->next;
    }
    if (node->right != nullptr) fillIndex(node->right, cursor);
}

}  // namespace

void buildIndex(IndexNode* root, std::int32_t n, FileEntry* first) {
    root->left = nullptr;
    root->right = nullptr;
    root->entry = nullptr;
    int depth = 0;
    for (std::int64_t p = 1; p <= n; p *= 2) ++depth;
    IndexGrowth growth{n, depth, 1};
    growIndex(root, 1, growth);
    FileEntry* cursor = first;
    fillIndex(root, cursor);
}

void findInIndex(IndexNode*& node, std::string_view name) {
    while (true) {
        int order = compareText(name, node->entry->name);
        if (order > 0 && node->right != nullptr) {
            node = node->right;
        } else if (order < 0 && node->left != nullptr) {
            node = node->left;
        } else {
            return;
        }
    }
}

void releaseIndexTree(IndexNode* root) { releaseBinaryTree(root); }

}  // namespace zelkor::catalog
