// The catalog chain the scan collects and orders, the balanced lookup tree over it, and the
// release of the catalog and of the lists' chains.
#pragma once

#include <cstdint>
#include <string_view>

#include "catalog/records.h"

namespace zelkor::catalog {

// Adds one file to the catalog's block, after those collected so far; catalogHead and
// catalogEnd follow the block. A name longer than a record holds goes to the long-name arena.
void collectFile(std::string_view name, DirIndex dirIndex);
// The record collectFile adds (its long name, if any, kept in the arena).
CatalogEntry makeCatalogEntry(std::string_view name, DirIndex dirIndex);

// Orders the collected records into the catalog chain: ascending by name; each name run first
// holds the occurrence found first, then the others, newest first. Sets distinctNameCount.
// The files must have been collected directory by directory in ascending index, as the scan
// reads them, so that the first found of a name is the one of the lowest directory.
void sortCatalog();

// Releases the catalog chain's block, the long-name arena and the lookup tree; catalogHead,
// catalogEnd and indexRoot become null and distinctNameCount 0; a new catalogGeneration begins.
void releaseCatalogChain();

// Builds the lookup tree (into indexRoot) with n nodes over the catalog chain: a root and up to
// n - 1 descendants made in pre-order, left subtrees first, depth limited to the smallest d with
// 2^d > n; then the k-th node in order gets the first record of the k-th name run. Writes
// "bombed" when the chain runs out (an empty catalog).
void buildIndex(std::int32_t n);

// Moves node (the caller starts it at indexRoot) to the node of name, or to the last node on the
// search path when there is none. The catalog is not empty.
void findInIndex(IndexNode*& node, std::string_view name);

// A node's children and the record it points at; null for none.
inline IndexNode* leftChild(const IndexNode* node) {
    return node->hasLeft() ? indexRoot + (node - indexRoot) + 1 : nullptr;
}
inline IndexNode* rightChild(const IndexNode* node) {
    return node->rightNode() != 0 ? indexRoot + node->rightNode() : nullptr;
}
inline CatalogEntry* nodeEntry(const IndexNode* node) {
    return node->entry != IndexNode::kNoEntry ? catalogHead + node->entry : nullptr;
}

// Releases every record of a result list's chain, first to last, and leaves head null.
void releaseChain(FileEntry*& head);

}  // namespace zelkor::catalog
