// Directory read-ahead for listings that walk a drive breadth-first (the drive scan).
//
// When a wildcard search lists a directory, the subdirectories it will hand out are queued in
// the order it hands them out. A worker thread of the file services reads the next few of them
// (getdents, sort, short names given with a fresh set of records) while the program works on
// what it was given. The worker reads no table of the file services. For each queued directory
// it:
//   - opens it from a descriptor of its parent, without following a link;
//   - keeps it only when it lies on the drive's file system and is the very directory (device
//     and inode) that the parent's listing found;
//   - hands its listing over whole once it is read.
//
// The program uses a listing read ahead only when all of these hold; otherwise it reads the
// directory itself, exactly as without the read-ahead:
//   - it is the listing of exactly the directory being listed: same device and inode, same
//     drive (the read-ahead holds the directory open from the read on, so its inode cannot
//     be reused);
//   - the directory's change and modification times are still those seen before it was read;
//   - the directory had not been modified just before it was read (a change within the same
//     tick of the file system's clock would not show in its times);
//   - every subdirectory in it is still the same directory, on the drive, with the same
//     read-only bit (such changes leave the parent's times as they were).
// Its short names are used as they are only when the directory had none yet; otherwise they
// are given again with the directory's own records. Queued directories the program passes
// over are dropped, and the program's own changes to the disk drop everything read ahead.
//
// Only the program's thread calls these functions.
#pragma once

#include <cstddef>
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

// Drops everything, as dropReadAhead, and waits until the worker has closed the directory it
// was reading: the program is short of descriptors.
void releaseReadAhead();

// Drops everything and stops the worker: the drives are mapped afresh (also done at exit).
void stopReadAhead();

// How many listings came from the read-ahead since the drives were mapped: the drive scan's
// benchmark shows it, and tests must know that the read-ahead was used at all.
std::uint32_t readAheadListingsTaken();

// How many listings have been read ahead and wait to be taken (or refused): tests wait for it
// before they change what was read.
std::size_t readAheadListingsReady();

}  // namespace zelkor::platform
