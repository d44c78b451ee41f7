// Directory read-ahead for listings that walk a drive breadth-first (the drive scan).
//
// When a wildcard search lists a directory, the subdirectories it will hand out are queued, in
// the order it hands them out; a worker thread of the file services reads the next few of them
// (getdents, sort, short names given with a fresh set of records) while the program works on
// what it was given. The worker reads no table of the file services: it opens each queued
// directory from a descriptor of its parent without following a link, keeps it only when it
// lies on the drive's file system and is the very directory the parent's listing found, and
// hands its finished listings over whole.
//
// A finished listing is used only by the listing of exactly that directory (same device and
// inode, same drive, held open by the read-ahead since it was read so the inode cannot be
// reused), only when the directory has not been modified since (its change and modification
// times, and the directory had not been modified just before it was read; each subdirectory
// examined again by the program), and its short names only when the directory had none yet (otherwise they are given
// again with the directory's own records). Queued directories the program passes over are
// dropped. In every other case the caller reads the directory itself, exactly as without the
// read-ahead. The program's own changes to the disk drop everything read ahead.
//
// Only the program's thread calls these functions.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/disk/drive_table.h"
#include "platform/disk/listing/directory_names.h"

namespace zelkor::platform {

// A subdirectory a search is about to hand out, as its directory's listing found it.
struct QueuedDirectory {
    std::string_view hostName;
    DirectoryIdentity identity;
};

// Queues the subdirectories of the directory open at parentFd (which stays the caller's), in
// the order they will be asked for. Nothing is queued beyond a bound of pending directories or
// of parents held open.
void readAheadSubdirectories(int parentFd, const DriveRoot& root, const std::vector<QueuedDirectory>& directories);

// Gives the read-ahead's listing of the directory open at fd, named with names' records and its
// subdirectory table refreshed, as listDirectory would; false when there is none that may be
// used, and then the caller lists the directory itself.
bool takeReadAhead(int fd, const DriveRoot& root, DirectoryNames& names, DirectoryListing& listing);

// Drops everything queued and read ahead: the program is about to change the disk.
void dropReadAhead();

// Drops everything and stops the worker: the drives are mapped afresh (also done at exit).
void stopReadAhead();

// How many listings came from the read-ahead since the drives were mapped (for benchmarks and
// tests, which must know that the read-ahead was used at all).
std::uint32_t readAheadListingsTaken();

}  // namespace zelkor::platform
