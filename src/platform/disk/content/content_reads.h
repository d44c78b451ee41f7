// The content check's reads: segments of open files, hashed or compared on worker threads, and the
// opens of the files the program's thread found.
//
// The program's thread queues reads and takes their outcomes; a worker only reads the
// descriptors a read names (pread, so several reads of one file may run at once), asks each file
// it read for its identity after the read, and never touches the check's records. The
// descriptors stay open, and the skip flag of a comparison stays in place, until every read
// naming them has been taken back; then the program may hand a descriptor over to be closed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/disk/content/content_check.h"
#include "platform/disk/drive_table.h"

namespace zelkor::platform {

// Reads of a segment are at most this long: the workers' buffers are two of them each.
constexpr std::uint64_t kSegmentBytes = std::uint64_t{1} << 20;

// open: the file hostName of the directory open at fd (which the read closes) is opened as
// content_files.h says; its descriptor and identity come back in the outcome.
struct SegmentRead {
    enum class Kind : std::uint8_t { hash, compare, open };
    Kind kind = Kind::hash;
    int fd = -1;        // the file hashed, the first of the two compared, or the directory
    int otherFd = -1;   // compare: the second
    std::string hostName;              // open
    const DriveRoot* drive = nullptr;  // open
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    // compare: set once some segment of the two differs; a read that finds it set reads nothing.
    const std::atomic<bool>* settled = nullptr;
    // Where its outcome belongs, for the program's thread; the workers pass them on untouched.
    std::uint64_t run = 0;
    std::uint32_t set = 0;
    std::uint32_t member = 0;
    std::uint32_t segment = 0;
};

struct SegmentOutcome {
    SegmentRead read;
    bool firstFailed = false;   // a read of fd failed or came short (the file shrank)
    bool otherFailed = false;   // the same for otherFd
    bool equal = false;         // compare: the two segments hold the same bytes (or were skipped)
    std::uint64_t hash = 0;     // hash: of the segment's bytes
    std::int16_t openCode = 0;  // open: as openFoundFile's, with the file's descriptor and identity
    int openedFd = -1;
    // open: the file's identity as opened. hash and compare: fd's after its segment was read, and
    // otherFd's in otherIdentity; asked is false where nothing was read or the host could not tell.
    FileIdentity identity;
    FileIdentity otherIdentity;
    bool segmentsRead = false;  // hash and compare: false where a settled comparison read nothing
    bool firstAsked = false;
    bool otherAsked = false;
};

// Starts the workers (as many as the host gives; with none, queueSegmentRead reads on the
// program's thread) and forgets the bytes read.
void startSegmentReaders();
// Stops them after the segment in hand each; reads not done and outcomes not taken are dropped
// (with the descriptors they hold).
void stopSegmentReaders();

// A read never handed over, let go: an open's directory descriptor is closed.
void forgetRead(const SegmentRead& read);

// Closes a descriptor no read names any more, on a worker where there is one: the close of a file
// read costs the program's thread as much as a look-up. closeHandedOverNow closes at once those
// not closed yet (false when there were none), for a descriptor wanted now.
void closeOnWorker(int fd);
bool closeHandedOverNow();

// Hands the reads over to the workers, all at once.
void queueSegmentReads(const std::vector<SegmentRead>& reads);
// Moves the outcomes ready into outcomes; with none ready, waits at most waitMs for one.
void takeSegmentOutcomes(std::vector<SegmentOutcome>& outcomes, int waitMs);
// Reads queued whose outcomes have not been taken.
std::size_t segmentReadsOut();
std::uint64_t segmentBytesRead();

// The hash of a block as the check takes it (the seam's, or XXH3).
std::uint64_t blockHash(const void* bytes, std::size_t length);

}  // namespace zelkor::platform
