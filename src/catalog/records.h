// The catalog's records and the global state that holds them.
//
// A file is identified everywhere by (name, directory index); its full path is the
// DirectoryTable path of its directory followed by its name (directory_table.h). Every record is allocated singly
// with new and released with delete, and has exactly one owner:
//   - NameTreeNode: the scan's name tree, released when the tree has become the catalog chain;
//   - FileEntry of the catalog: one block in chain order (catalogRecords), released whole by the
//     next scan;
//   - IndexNode: the lookup tree, released by the next scan;
//   - FileEntry of a list: its result list, released when the list is rebuilt, dropped, erased
//     or emptied by a scan.
// Nothing keeps pointing into a released record.
#pragma once

#include <cstdint>

#include "catalog/directory_table.h"
#include "catalog/record_pool.h"
#include "platform/base/text.h"

namespace zelkor::catalog {

using zelkor::kMaxNameLength;
using zelkor::kMaxPathLength;
using zelkor::NameString;
using zelkor::PathString;
constexpr int kMaxLists = 10;
constexpr int kMaxDrives = 10;

// One occurrence of a file. Belongs to exactly one chain at a time: the catalog chain, a
// same-name chain of the scan's name tree, or a result list.
struct FileEntry {
    NameString name;
    DirIndex dirIndex = 0;
    std::uint8_t deleted = 0;  // 1 once the deletion has erased the file
    FileEntry* next = nullptr;

    ZELKOR_POOLED_RECORD(FileEntry, false)
};

// Node of the scan's name tree, one per distinct name. The tree is kept balanced (AVL) so that
// names arriving in ascending runs, as directory order hands them over, cost O(log n) each;
// its in-order walk, the name runs and their order are those of the plain search tree.
struct NameTreeNode {
    NameString name;
    DirIndex dirIndex = 0;            // directory of the first occurrence found
    NameTreeNode* left = nullptr;
    NameTreeNode* right = nullptr;
    FileEntry* sameName = nullptr;    // further occurrences, most recently found first
    std::int8_t balance = 0;          // height(right) - height(left), -1..1

    ZELKOR_POOLED_RECORD(NameTreeNode, true)
};

// Node of the balanced lookup tree over the catalog chain, one per distinct name.
struct IndexNode {
    IndexNode* left = nullptr;
    IndexNode* right = nullptr;
    FileEntry* entry = nullptr;       // first record of the name run of this node's name

    ZELKOR_POOLED_RECORD(IndexNode, false)
};

// Number of NameTreeNode records the current scan made (distinct names). Kept at 32 bits so a
// drive with more than 32,767 names gets a complete lookup tree.
extern std::int32_t distinctNameCount;

extern NameTreeNode* nameTreeRoot;  // exists only during a scan
extern FileEntry* catalogHead;      // the catalog chain, sorted by name
// The catalog chain's records lie in this one block, in chain order, so that every search's walk
// of the chain reads memory in sequence. The catalog owns it; the next scan releases it whole.
extern FileEntry* catalogRecords;
extern IndexNode* indexRoot;        // the lookup tree
extern std::uint8_t catalogLoaded;  // 1 once a scan has completed; never reset

// Result list slots 1..10 (index 0 unused), shown as the letters A..J.
extern FileEntry* listHead[kMaxLists + 1];
extern std::uint8_t listTagged[kMaxLists + 1];

extern std::uint8_t secureMode;     // 1: files are overwritten before they are erased

// Drive letters A..J (1..10, index 0 unused) known to the machine when the program started.
extern std::uint8_t driveValid[kMaxDrives + 1];

}  // namespace zelkor::catalog
