// The sorted catalog chain made from the scan's name tree, the balanced lookup tree over it,
// and the release of trees and chains.
#pragma once

#include <cstdint>
#include <string_view>

#include "catalog/records.h"

namespace zelkor::catalog {

// In-order walk of the name tree into the catalog chain: each name run is a copy of the node
// (the first occurrence) followed by its sameName chain, newest first. The chain's records are
// laid out in chain order in the block catalogRecords: the sameName records are moved into it and
// released. Sets catalogHead (null for an empty tree); no deep recursion.
// The tree is one that insertName grew, balanced, so the walk's own stack of pending nodes stays
// within a fixed size.
void flattenTree(NameTreeNode* root);

// Releases every node of the name tree; the sameName chains are already in the catalog chain.
void releaseNameTree(NameTreeNode* root);

// Gives root (already allocated) up to n - 1 descendants in pre-order, left subtrees first,
// depth limited to the smallest d with 2^d > n, then points the k-th node in order at the first
// record of the k-th name run. Writes "bombed" when the chain runs out (an empty catalog).
void buildIndex(IndexNode* root, std::int32_t n, FileEntry* first);

// Moves node (the caller starts it at indexRoot) to the node of name, or to the last node on the
// search path when there is none. The catalog is not empty.
void findInIndex(IndexNode*& node, std::string_view name);

void releaseIndexTree(IndexNode* root);

// Releases every record of the chain, first to last, and leaves head null (a result list's).
void releaseChain(FileEntry*& head);

// Releases the catalog chain's block; catalogHead and catalogRecords become null.
void releaseCatalogChain();

}  // namespace zelkor::catalog
