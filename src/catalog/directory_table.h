// The DirectoryTable: the paths of the scanned drive's directories. Slot 0 is the root ("C:\"),
// slots 1..dirCount the subdirectories in breadth-first order; every path ends with a
// backslash, so a file's full path is its directory's path followed by its name.
//
// Kept compactly, sized by the directories found and never by the limit: a slot holds its
// parent's slot and its own name (the names lie back to back in one arena), and a path is spelled
// on demand from the root down. A million directories cost their names and 16 bytes each.
//
// The highest slot is the directory limit in force (499 unless the machine was set up with
// another); directory indices are 32-bit.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/base/text.h"

namespace zelkor::catalog {

using DirIndex = std::int32_t;

// Highest DirectoryTable index in use, 0..maxDirIndex().
extern DirIndex dirCount;

// The highest index the table may use: the machine's directory limit.
DirIndex maxDirIndex();

// Empties the table: slot 0 becomes the root of the drive with that letter, dirCount 0.
void resetDirectoryTable(char driveLetter);
// Releases the whole table; no slot is in use (not even the root) until the next reset.
void releaseDirectoryTable();

// Where a directory's name lies in the arena, for the scan's records of directories it did not
// read. kNoName: none.
using NameAt = std::uint32_t;
constexpr NameAt kNoName = UINT32_MAX;
NameAt keepDirectoryName(std::string_view name);
std::string_view keptDirectoryName(NameAt at);

// Slot index gets the directory of that name below parent (an index already in use); slots
// above dirCount are taken in order. The slot's old content, if any, is forgotten. found is how
// the disk services know the directory (SearchRecord::foundDirectory), for the scan to list it
// in its turn; 0 for none.
void setDirectorySlot(DirIndex index, DirIndex parent, NameAt name, std::uint32_t found = 0);
std::uint32_t directoryFound(DirIndex index);
DirIndex directoryParent(DirIndex index);
NameAt directoryName(DirIndex index);

// The length of a slot's path, final backslash included.
std::size_t directoryPathLength(DirIndex index);
// The slot's whole path; empty for a slot not in use.
PathText directoryPath(DirIndex index);
// The same, written into path (a path text is 4 KB, which a caller spelling one path after
// another keeps rather than sets afresh each time).
void spellDirectoryPath(DirIndex index, PathText& path);
// The path of the directory named name below parent, final backslash included (used for
// directories that never got a slot of their own).
PathText childPath(DirIndex parent, std::string_view name);

}  // namespace zelkor::catalog
