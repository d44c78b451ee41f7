// Directory read-ahead for listings that walk a drive breadth-first (the drive scan).
//
// When a wildcard search lists a directory, the subdirectories it will hand out are queued in
// the order it hands them out. Worker threads of the file services (one for each core beside
// the program's, at most 8, more once the directories taken prove big; each with its own buffer)
// read the next few of them (getdents, sort, short names given with a fresh set of records and
// written out as text, the subdirectory table) while the program works on what it was given;
// the program takes each listing whole, in order, and hands back what it is done with for the
// workers to close and free.
// The program itself stays single-threaded: the workers hand each listing over whole and touch
// no table of the file services (names, subdirectory tables, kept directories). Of their
// settings a worker reads only what cannot change beside it:
//   - whether names are long (longNames), whether the trash is on and which file is the event
//     log (its device and inode): set by the machine's set-up after it has stopped the workers
//     (unmapAllDrives), and left alone while they run; whatever changes one of them later must
//     stop the read-ahead first (stopReadAhead);
//   - the home trash's device and inode, which the first trash of a run may set: atomics.
// For each queued directory a worker:
//   - opens it by its host path from the drive's root, beneath the root, through no symbolic
//     link and no other mount (safe_open.h), as a path is opened the quick way;
//   - keeps it only when it lies on the drive's file system and is the very directory (device
//     and inode) that the parent's listing found;
//   - holds it open from then on, so that its inode cannot be reused.
//
// The program uses a listing read ahead only when all of these hold; otherwise it reads the
// directory itself, exactly as without the read-ahead:
//   - it is the listing of the directory the subdirectory tables name (same device and inode,
//     same drive);
//   - the directory's change and modification times are still those seen before it was read;
//   - the directory had not been modified just before it was read (a change within the same
//     tick of the file system's clock would not show in its times), and its times are not both
//     whole seconds (its file system's clock may tick once a second, and then no wait would do);
//   - every subdirectory in it is still on the drive (a mount on one leaves the parent's times
//     as they were): known at once while the host's mount table has not changed since the scan
//     began, else asked of each subdirectory.
// Nor does it wait for a listing whose worker makes no progress: it waits while the worker
// reading it gets processor time, and reads the directory itself once a fifth of a millisecond
// has passed without any (that worker has lost its core to another thread, or waits for the disk).
// It keeps its core for the first moments of a wait, looking at the listing without the lock,
// and sleeps only after them: most listings it waits for are done within them.
// A subdirectory's read-only bit is asked of the host when a search is asked for it, as a
// file's is. Its short names are used as they are only when the directory had none yet;
// otherwise they are given again with the directory's own records. Queued directories the
// program passes over are dropped, and the program's own changes to the disk drop everything
// read ahead.
//
// Memory: a queued directory costs its host name and identity until it is begun; at most a few
// listings per worker, and a few MB in all, are read ahead at a time. Workers with nothing to
// read sleep; one that is only out of room ahead looks for room for a tenth of a millisecond first.
//
// Only the program's thread calls these functions.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk/drive_table.h"
#include "platform/disk/listing/directory_names.h"

namespace zelkor::platform {

// The most workers the read-ahead runs, among big directories. Each worker beyond the other
// services' eight holds about 0.6 MB of listings in its own heap until the scan ends, so that on
// a tree of a million files in big directories three more keep the scan within 48 bytes a file.
inline constexpr unsigned kMostReadAheadWorkers = 11;

// A subdirectory a search is about to hand out, as its directory's listing found it.
struct QueuedDirectory {
    std::string_view hostName;
    DirectoryIdentity identity;
};

// Queues the subdirectories of the directory at hostPath below the drive's root ("" for the
// root), in the order they will be asked for.
void readAheadSubdirectories(const DriveRoot& root, std::string_view hostPath,
                             const std::vector<QueuedDirectory>& directories);

// Gives the read-ahead's listing of the directory with this identity (as its parent's
// subdirectory table has it), named with names' records and its subdirectory table refreshed,
// as listDirectory would, and returns a readable descriptor of it that the caller owns from now
// on; -1 when there is none that may be used, and then the caller lists the directory itself.
// everySubdirectory: the caller's search hands out every subdirectory, so that the read-ahead may
// queue them itself as it hands the listing over (as readAheadSubdirectories would); then
// subdirectoriesQueued is set, also when the listing is not used after all (the directories
// queued are each checked when they are taken), and when the listing has no subdirectory. hostPath, when given, gets the directory's host
// path below the root with a listing used.
int takeReadAhead(const DirectoryIdentity& identity, const DriveRoot& root, DirectoryNames& names,
                  DirectoryListing& listing, bool everySubdirectory, bool& subdirectoriesQueued,
                  std::string* hostPath = nullptr);

// Closes the descriptor of a directory the program has listed and lets its listing go: on a
// worker while the read-ahead runs (closing a directory read and freeing what a worker
// allocated cost as much as a small listing), else at once. A fd of -1 is none.
void closeListedDirectory(int fd, DirectoryListing& listing);

// Drops everything queued and read ahead: the program is about to change the disk.
void dropReadAhead();

// Drops everything, as dropReadAhead, waits until the workers have closed the directories they
// were reading, and closes the read-ahead's own descriptors of the drives: the program is short
// of descriptors.
void releaseReadAhead();

// Drops everything and stops the workers: the drives are mapped afresh (also done at exit).
void stopReadAhead();

// How many listings came from the read-ahead since the drives were mapped: the drive scan's
// benchmark shows it, and tests must know that the read-ahead was used at all.
std::uint32_t readAheadListingsTaken();

// How many listings have been read ahead and wait to be taken (or refused): tests wait for it
// before they change what was read.
std::size_t readAheadListingsReady();

// For tests, what a worker meets as it reads a directory; nullptr puts the host's back. Set
// while nothing is queued (the next directory queued hands it to the workers).
// - The times a directory's file system keeps, from those the host reports: a file system whose
//   clock ticks once a second keeps whole seconds.
using DirectoryClock = statx_timestamp (*)(const statx_timestamp& reported);
void setDirectoryClockForTests(DirectoryClock clock);
// - Called by the worker before it opens the directory from its descriptor of the drive's root,
//   on the worker's thread: a test may hold it there.
using InReadHook = void (*)(std::string_view hostPath, int rootFd);
void setInReadHookForTests(InReadHook hook);

}  // namespace zelkor::platform
