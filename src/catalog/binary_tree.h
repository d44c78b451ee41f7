// Walks shared by the scan's name tree and the lookup tree, both binary trees linked through
// `left` and `right`.
#pragma once

namespace zelkor::catalog {

// Releases every node of the tree under root, in any shape, with no stack: a node with a left
// child is rotated right until the leftmost node is on top, which is then released and its right
// subtree taken next. Nothing but the nodes is released.
template <typename Node>
void releaseBinaryTree(Node* root) {
    Node* node = root;
    while (node != nullptr) {
        if (node->left != nullptr) {
            Node* left = node->left;
            node->left = left->right;
            left->right = node;
            node = left;
        } else {
            Node* right = node->right;
            delete node;
            node = right;
        }
    }
}

}  // namespace zelkor::catalog
