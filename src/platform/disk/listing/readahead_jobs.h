// One directory of the read-ahead (readahead.h): what a worker finds when it reads it, and how
// the program checks, when it takes the listing, that the directory is still as it was read.
// Only the read-ahead uses these.
#pragma once

#include <sys/stat.h>
#include <time.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk/drive_table.h"
#include "platform/disk/listing/directory_names.h"

namespace zelkor::platform {

// The subdirectories one listing handed out, in its order, not all of them begun yet.
struct ReadAheadBatch {
    DriveRoot root;              // its fd is the read-ahead's own duplicate
    std::string parentPath;      // host path below the drive's root, "" for the root
    std::string names;           // the subdirectories' host names, back to back
    std::vector<std::uint32_t> nameEnds;
    std::vector<DirectoryIdentity> identities;
    std::size_t next = 0;        // the first not begun

    // Emptied for the subdirectories of the directory at parent on drive, to be opened from
    // rootFd; its room is kept for the next.
    void refill(const DriveRoot& drive, int rootFd, std::string_view parent);
    void add(std::string_view hostName, const DirectoryIdentity& identity);

    std::string_view name(std::size_t i) const {
        std::uint32_t begin = i == 0 ? 0 : nameEnds[i - 1];
        return std::string_view(names).substr(begin, nameEnds[i] - begin);
    }
};

enum class ReadAheadJobState : std::uint8_t { reading, done };

// No clock of a thread's processor time.
inline constexpr clockid_t kNoClock = -1;

// One directory begun by a worker. What the worker finds is written by it alone while the job
// is reading, and read by the program only once it is done (both under the lock's ordering).
struct ReadAheadJob {
    std::string hostPath;
    DirectoryIdentity identity;
    DriveRoot root;
    // Set to done by its worker under the lock; the program may also look at it without the lock
    // while it waits for it.
    std::atomic<ReadAheadJobState> state{ReadAheadJobState::reading};
    bool queued = true;  // still in the queue; counted ahead once done
    clockid_t readerClock = kNoClock;  // the processor time of the worker that began it

    int fd = -1;  // the directory read, held so that its inode stays its own
    bool usable = false;
    statx_timestamp modified{}, changed{};
    DirectoryListing listing;
    NameRecords records;  // what naming the listing afresh taught
    std::vector<ShortCode> codes;
    // Named afresh already (the codes applied, the short names' texts made, the subdirectory
    // table made): when no entry went without a name, so that naming again with the directory's
    // own records names the same entries.
    bool named = false;
    KeptNameRecords keptRecords;  // named listings: the records as the directory keeps them
    std::vector<SubdirectoryName> subdirectories;
    // Its subdirectories as a search for every name and kind hands them out, ready to be queued
    // when the listing is taken (named listings only).
    std::unique_ptr<ReadAheadBatch> subdirectoryBatch;
    std::size_t bytes = 0;

    ReadAheadJob() = default;
    // Back to a fresh job, its descriptor closed, the room of its strings and vectors kept.
    void emptyForReuse();
    // The most entries its vectors have room for.
    std::size_t roomFor() const;
    ReadAheadJob(const ReadAheadJob&) = delete;
    ReadAheadJob& operator=(const ReadAheadJob&) = delete;
    ~ReadAheadJob();
};

// A listing emptied with its room kept, to be read into again.
void emptyForReuse(DirectoryListing& listing);

// Opens and reads one queued directory with the checks of a path opened the quick way: from the
// drive's root, beneath it, through no link and no other mount, and the very directory (device
// and inode) that its parent's listing found; names its entries afresh (on the worker's thread,
// touching nothing of the program's). job.usable tells whether the listing may be used. buffer
// holds kDirentBufferSize bytes.
void readJob(ReadAheadJob& job, char* buffer);

// Whether the directory read ahead is still as it was read (the program's thread, as the
// listing is taken).
bool unchangedSinceRead(const ReadAheadJob& job);

}  // namespace zelkor::platform
