// The content check (--same-content): which files of a name run hold the same bytes. A file
// service of its own, which the duplicate finder calls; it reads files and writes nothing.
//
// - Identical means byte for byte. Sizes come first (from the host); then a hash (xxHash) of a
//   first block of each file of a size; where three or more are still alike, a hash of their
//   whole contents; and every copy is at last compared with another byte for byte. A hash only
//   rules files out. Two names of one file (hard links) are copies of it.
// - A file is found through the path walk (disk_paths.h: every directory the one the scan read,
//   no link followed); only one its directory lists as a regular file is opened, read-only,
//   without following a link and leaving its access time where the host allows, and what was
//   opened must be a regular file of the drive (no mount point) or it is not read. Nothing is
//   written.
// - Unreadable: a file gone, not a regular file of the drive, one that cannot be opened or read,
//   and one whose device, inode, size or times differ after a read (or at a later open) from
//   what they were when it was first asked.
// - Only the program's thread resolves paths; worker threads open the files it found (from their
//   directory's descriptor), read them in segments, several files at once, ask each file after
//   each read whether it changed, and close the files the program is done with. At most
//   kMostFilesAhead files are in the check beyond the oldest run, and a bounded share of the
//   process's descriptors is open at a time.
// - The program's thread takes the runs in the order it offered them. A break ends the check
//   where it stands: endContentCheck (also on the way out of an unwinding caller) stops the
//   workers after the segment in hand and closes every file.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelkor::platform {

// What the check knew of a file when its bytes were compared: a deletion asks again before it
// lets a copy go (currentIdentity).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::uint32_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::uint32_t changedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

enum class CopyState : std::uint8_t {
    copy,        // its bytes equal those of at least one other file of its run
    differs,     // no other readable file of its run holds its bytes
    unreadable,  // see above
};

struct CheckedFile {
    CopyState state = CopyState::unreadable;
    // For a copy: the number (in the run, from 0) of the first file of its group of copies.
    std::uint32_t group = 0;
    FileIdentity identity;  // for a copy: as its bytes were compared
};

// Begins a check: no run in it, nothing read. One check at a time.
void beginContentCheck();

// Whether the check takes another run now: false while as many files as it holds ahead wait;
// take a run first.
bool contentCheckTakes();

// Hands over the files of one name run (two or more), by their DOS paths, in the order of the
// catalog chain.
void offerNameRun(std::vector<std::string> paths);

// The oldest run offered, once every file of it is settled: one CheckedFile for each file, in the
// order offered. Meanwhile it opens the files the workers need next; it waits at most waitMs for
// them, and false means the run is not settled yet (the caller shows its counts and asks again).
// With moreToOffer it also stops waiting as soon as the check takes another run, so that the
// caller keeps the workers fed while a long run is read. False at once when no run is in the
// check.
bool takeNameRun(std::vector<CheckedFile>& files, int waitMs, bool moreToOffer);

// The bytes read so far in this check, and how many times a file was opened to be read (a file
// opened again for a later stage counts again).
std::uint64_t contentBytesRead();
std::uint64_t contentFilesOpened();

// Ends the check: the workers stop after the segment in hand, every file is closed and every run
// still in it is forgotten. Harmless when no check runs.
void endContentCheck();

// Ends the check on every way out of the scope that began it, an unwinding break included.
struct ContentCheckScope {
    ContentCheckScope() { beginContentCheck(); }
    ~ContentCheckScope() { endContentCheck(); }
    ContentCheckScope(const ContentCheckScope&) = delete;
    ContentCheckScope& operator=(const ContentCheckScope&) = delete;
};

// What the file a DOS path names is now, found as the check finds files (for the deletion's
// check of a copy before it goes). Codes: 0; kFileNotFound or kPathNotFound when it is gone;
// kAccessDenied when it is not a regular file of the drive.
std::int16_t currentIdentity(std::string_view path, FileIdentity& identity);

// Seams for the tests.
// The hash of a block (xxHash's XXH3 by default; null sets it back): a test may make every
// block collide, so that only the byte comparison tells files apart.
using ContentHash = std::uint64_t (*)(const void* bytes, std::size_t length);
void setContentHash(ContentHash hash);
// Runs on the worker after each segment it read of the file open at fd, before the segment's
// outcome is handed back (null: none): a test may change the file while it is read.
using SegmentReadHook = void (*)(int fd);
void setSegmentReadHook(SegmentReadHook hook);

}  // namespace zelkor::platform
