// The catalog's records and the global state that holds them.
//
// A file is identified everywhere by (name, directory index); its full path is the
// DirectoryTable path of its directory followed by its name (directory_table.h). Owners:
//   - the catalog chain: one block of CatalogEntry records in chain order (catalogHead to
//     catalogEnd), grown while the scan collects the files and ordered in place at its end;
//     names longer than a record holds lie in the long-name arena (long_names.h). The next scan
//     releases both whole.
//   - the lookup tree: one block of IndexNode records, released whole by the next scan.
//   - a result list: its FileEntry records, allocated and released singly, each copying one
//     catalog record; released when the list is rebuilt, dropped, erased or emptied by a scan.
// Nothing keeps pointing into a released record: every scan empties the lists before it
// releases the catalog the list records point at.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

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

// The name bytes a catalog record holds itself: a short name always fits.
constexpr std::size_t kInlineName = 12;

// One occurrence of a file in the catalog chain: 16 bytes.
//
// A name of up to 12 bytes stands in key, padded with zero bytes (a host name holds none, so the
// first zero ends it). A longer one (only the long-name disk services give such names) lies in
// the long-name arena as a length byte and the bytes; key[0] is then 0 and key[4..11] hold the
// address of the length byte.
struct CatalogEntry {
    char key[kInlineName];
    std::uint32_t place;  // the directory index in bits 0-30; bit 31 the deleted flag

    static constexpr std::uint32_t kDeletedBit = 0x80000000u;

    std::string_view name() const {
        if (key[0] != 0) return {key, strnlen(key, kInlineName)};
        const unsigned char* stored = storedName();
        return {reinterpret_cast<const char*>(stored + 1), stored[0]};
    }
    DirIndex dirIndex() const { return static_cast<DirIndex>(place & ~kDeletedBit); }
    std::uint8_t deleted() const { return static_cast<std::uint8_t>(place >> 31); }  // 1 once erased
    void markDeleted() { place |= kDeletedBit; }
    const unsigned char* storedName() const {
        const unsigned char* stored;
        std::memcpy(&stored, key + 4, sizeof stored);
        return stored;
    }
};
static_assert(sizeof(CatalogEntry) == 16, "a catalog record takes 16 bytes");

// One entry of a result list: a copy of a catalog record, owned by its list. Its name and
// directory are those of the catalog record it copies (which never change until the next scan,
// and every scan empties the lists first); its deleted flag and drop mark are its own.
struct FileEntry {
    const CatalogEntry* entry = nullptr;
    FileEntry* next = nullptr;
    std::uint8_t deleted = 0;  // 1 once the deletion has erased the file
    std::uint8_t dropped = 0;  // 1 once the revise dialog has taken it out; no name can imitate it

    std::string_view name() const { return entry->name(); }
    DirIndex dirIndex() const { return entry->dirIndex(); }

    ZELKOR_POOLED_RECORD(FileEntry)
};

// Node of the balanced lookup tree over the catalog chain, one per distinct name: 8 bytes.
// Nodes lie in one block in the pre-order they are made in, so a node's left child, when it has
// one, is the node after it; right is the node number of its right child (the root is node 0,
// nobody's child, so 0 is none), with kHasLeft set when there is a left child. entry is the
// number of a catalog record.
struct IndexNode {
    std::uint32_t right = 0;
    std::uint32_t entry = kNoEntry;  // first record of the name run of this node's name

    static constexpr std::uint32_t kNoEntry = UINT32_MAX;
    static constexpr std::uint32_t kHasLeft = 0x80000000u;
    bool hasLeft() const { return (right & kHasLeft) != 0; }
    std::uint32_t rightNode() const { return right & ~kHasLeft; }
};
static_assert(sizeof(IndexNode) == 8, "a lookup tree node takes 8 bytes");

// Number of distinct names of the catalog (one lookup tree node each).
extern std::int32_t distinctNameCount;

// The catalog chain: the records from catalogHead up to catalogEnd (both null when empty), sorted
// by name; every search walks it in memory order.
extern CatalogEntry* catalogHead;
extern CatalogEntry* catalogEnd;
// How names compare in this catalog: 0 byte-wise (short names), 1 with ASCII letters folded to
// upper case and the bytes deciding a tie (the host names of the long-name disk services). Set
// by the scan that made the catalog.
extern std::uint8_t foldedNames;

// Counts the catalogs: every release of the catalog chain (and the program's start) begins a new
// one. What another subsystem keeps about the records of a catalog holds while this is the
// number it was made under.
extern std::uint32_t catalogGeneration;

extern IndexNode* indexRoot;        // the lookup tree's block, its root first; null: none
extern std::uint8_t catalogLoaded;  // 1 once a scan has completed; never reset

// Result list slots 1..10 (index 0 unused), shown as the letters A..J.
extern FileEntry* listHead[kMaxLists + 1];
extern std::uint8_t listTagged[kMaxLists + 1];

extern std::uint8_t secureMode;     // 1: files are overwritten before they are erased

// Drive letters A..J (1..10, index 0 unused) known to the machine when the program started.
extern std::uint8_t driveValid[kMaxDrives + 1];

}  // namespace zelkor::catalog
