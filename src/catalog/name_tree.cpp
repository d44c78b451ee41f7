// The scan's name tree: one node per distinct name, the further occurrences of a name on its
// sameName chain, newest first. Directory order hands names over in ascending runs, so the tree
// is kept AVL-balanced: every insertion is one descent and at most one rotation on the way back,
// O(log n). Rotations move whole nodes, so a name's first occurrence stays its node and its
// sameName chain stays as it was; the in-order walk is that of the plain search tree.
#include <cstdint>

#include "catalog/binary_tree.h"
#include "catalog/drive_scan.h"
#include "catalog/name_index.h"
#include "catalog/name_order.h"

namespace zelkor::catalog {

namespace {

// An AVL tree of height 64 holds more than 2^44 nodes, far beyond any memory, so the descent's
// path and the in-order walk's pending nodes always fit in this many slots.
constexpr int kMaxNameTreeHeight = 64;

void shiftBalance(NameTreeNode* node, int by) {
    node->balance = static_cast<std::int8_t>(node->balance + by);
}

// Restores the subtree at x, whose right side is two levels taller; returns its new top. After an
// insertion the subtree is then as tall as before the insertion.
NameTreeNode* rotateRightHeavy(NameTreeNode* x) {
    NameTreeNode* z = x->right;
    if (z->balance > 0) {
        x->right = z->left;
        z->left = x;
        x->balance = 0;
        z->balance = 0;
        return z;
    }
    NameTreeNode* y = z->left;
    z->left = y->right;
    y->right = z;
    x->right = y->left;
    y->left = x;
    x->balance = static_cast<std::int8_t>(y->balance > 0 ? -1 : 0);
    z->balance = static_cast<std::int8_t>(y->balance < 0 ? 1 : 0);
    y->balance = 0;
    return y;
}

// The mirror image: the left side of x is two levels taller.
NameTreeNode* rotateLeftHeavy(NameTreeNode* x) {
    NameTreeNode* z = x->left;
    if (z->balance < 0) {
        x->left = z->right;
        z->right = x;
        x->balance = 0;
        z->balance = 0;
        return z;
    }
    NameTreeNode* y = z->right;
    z->right = y->left;
    y->left = z;
    x->left = y->right;
    y->right = x;
    x->balance = static_cast<std::int8_t>(y->balance < 0 ? 1 : 0);
    z->balance = static_cast<std::int8_t>(y->balance > 0 ? -1 : 0);
    y->balance = 0;
    return y;
}

// Walks back up the descent's path from the fresh node, updating the balances; the first node
// that leans two levels is rotated, which ends the walk.
void rebalanceAfterInsert(NameTreeNode* const* path, int depth, NameTreeNode* fresh) {
    NameTreeNode* grown = fresh;
    for (int i = depth - 1; i >= 0; --i) {
        NameTreeNode* parent = path[i];
        shiftBalance(parent, parent->right == grown ? 1 : -1);
        if (parent->balance == 0) return;
        if (parent->balance == 1 || parent->balance == -1) {
            grown = parent;
            continue;
        }
        NameTreeNode* top = parent->balance > 0 ? rotateRightHeavy(parent) : rotateLeftHeavy(parent);
        if (i == 0) {
            nameTreeRoot = top;
        } else if (path[i - 1]->left == parent) {
            path[i - 1]->left = top;
        } else {
            path[i - 1]->right = top;
        }
        return;
    }
}

// The records the flattened tree will hold: one per node and one per further occurrence.
std::size_t countRecords(NameTreeNode* root) {
    NameTreeNode* pending[kMaxNameTreeHeight];
    int waiting = 0;
    std::size_t count = 0;
    if (root != nullptr) pending[waiting++] = root;
    while (waiting > 0) {
        NameTreeNode* node = pending[--waiting];
        ++count;
        for (FileEntry* r = node->sameName; r != nullptr; r = r->next) ++count;
        if (node->left != nullptr) pending[waiting++] = node->left;
        if (node->right != nullptr) pending[waiting++] = node->right;
    }
    return count;
}

}  // namespace

void insertName(const platform::SearchRecord& record, DirIndex dirIndex) {
    const NameString name = record.name.view();
    NameTreeNode* path[kMaxNameTreeHeight];
    int depth = 0;
    NameTreeNode** place = &nameTreeRoot;
    while (*place != nullptr) {
        NameTreeNode* node = *place;
        // The lower levels of a large tree are out of the cache: fetch both children while the
        // name is compared, whichever way the descent goes.
        __builtin_prefetch(node->left);
        __builtin_prefetch(node->right);
        int order = compareNames(name, node->name);
        if (order == 0) {
            node->sameName = new FileEntry{name, dirIndex, 0, node->sameName};
            return;
        }
        path[depth++] = node;
        place = order < 0 ? &node->left : &node->right;
    }
    ++distinctNameCount;
    auto* fresh = new NameTreeNode{name, dirIndex, nullptr, nullptr, nullptr, 0};
    *place = fresh;
    rebalanceAfterInsert(path, depth, fresh);
}

void flattenTree(NameTreeNode* root) {
    std::size_t count = countRecords(root);
    if (count == 0) return;
    catalogRecords = new FileEntry[count];
    FileEntry* slot = catalogRecords;
    NameTreeNode* pending[kMaxNameTreeHeight];
    int waiting = 0;
    NameTreeNode* node = root;
    while (node != nullptr || waiting > 0) {
        while (node != nullptr) {
            pending[waiting++] = node;
            node = node->left;
        }
        node = pending[--waiting];
        *slot++ = FileEntry{node->name, node->dirIndex, 0, nullptr};
        FileEntry* further = node->sameName;
        node->sameName = nullptr;
        while (further != nullptr) {
            FileEntry* next = further->next;
            *slot++ = FileEntry{further->name, further->dirIndex, 0, nullptr};
            delete further;
            further = next;
        }
        node = node->right;
    }
    for (std::size_t i = 0; i + 1 < count; ++i) catalogRecords[i].next = &catalogRecords[i + 1];
    catalogHead = catalogRecords;
}

void releaseNameTree(NameTreeNode* root) { releaseBinaryTree(root); }

}  // namespace zelkor::catalog
