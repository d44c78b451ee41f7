// The directories the last scan found and did not read, kept for the rest of the run: the
// Drive Selection window tells how many there are, and whoever reports on the scan may list
// them.
//
// A directory counts when it was found (listed in a directory the scan read) and then:
//   - found past the directory limit: overwritten in the last slot before its turn, or found
//     while the last slot itself was read;
//   - left out because its path would not fit the catalog;
//   - not listed at its turn: unreadable, or gone or replaced since it was found (the code the
//     directory search gave tells which).
// Mount points are never found (the file services do not list them), so they never count.
#pragma once

#include <cstddef>
#include <cstdint>

#include "catalog/directory_table.h"

namespace zelkor::catalog {

enum class NotReadReason : std::uint8_t { pastLimit, pathTooLong, notListed };

// Kept as compactly as the DirectoryTable: the directory is the one named name below the slot
// parent, or, with name kNoName, the slot parent itself (a directory that had its slot).
struct DirectoryNotRead {
    DirIndex parent;
    NameAt name;
    NotReadReason reason;
    std::int16_t code;  // notListed: the directory search's result code
};

// Forgets the list: a new scan starts.
void forgetDirectoriesNotRead();
void noteDirectoryNotRead(const DirectoryNotRead& directory);

std::size_t directoriesNotReadCount();
// The i-th directory not read, in the order the scan gave up on them; i < the count.
const DirectoryNotRead& directoryNotRead(std::size_t i);
// Its path as the catalog spells it, drive to the final backslash ("C:\A\B\"): a DOS path the
// file services resolve. Valid until the next scan.
PathText notReadPath(const DirectoryNotRead& directory);

}  // namespace zelkor::catalog
