// The Drive Selection dialog: the only producer of a catalog.
#pragma once

#include <cstdint>

#include "catalog/records.h"
#include "platform/disk/disk.h"

namespace zelkor::catalog {

void driveSelectionDialog();

// Reads one directory: subdirectories into the DirectoryTable, files into the catalog's collection.
void scanDirectory(DirIndex dirIndex, std::int32_t& fileCount);

// Adds one found file to the catalog's collection (collectFile); the scan's end orders them all.
void insertName(const platform::SearchRecord& record, DirIndex dirIndex);

}  // namespace zelkor::catalog
