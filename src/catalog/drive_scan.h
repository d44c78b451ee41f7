// The Drive Selection dialog: the only producer of a catalog.
#pragma once

#include <cstdint>

#include "catalog/records.h"
#include "platform/disk/disk.h"

namespace zelkor::catalog {

void driveSelectionDialog();

// Reads one directory: subdirectories into the DirectoryTable, files into the name tree.
void scanDirectory(DirIndex dirIndex, std::int32_t& fileCount);

// Adds one found file to the name tree at nameTreeRoot: a new name becomes a node (and counts in
// distinctNameCount), a further occurrence goes first on its node's sameName chain. The tree is
// kept AVL-balanced, so names arriving in ascending runs cost O(log n) each.
void insertName(const platform::SearchRecord& record, DirIndex dirIndex);

}  // namespace zelkor::catalog
