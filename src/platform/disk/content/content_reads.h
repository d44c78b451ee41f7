// The content check's reads: segments of open files, hashed or compared on worker threads.
//
// The program's thread queues reads and takes their outcomes; a worker only reads the
// descriptors a read names (pread, so several reads of one file may run at once) and never
// touches the check's records. The descriptors stay open, and the skip flag of a comparison
// stays in place, until every read naming them has been taken back.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelkor::platform {

// Reads of a segment are at most this long: the workers' buffers are two of them each.
constexpr std::uint64_t kSegmentBytes = std::uint64_t{1} << 20;

struct SegmentRead {
    enum class Kind : std::uint8_t { hash, compare };
    Kind kind = Kind::hash;
    int fd = -1;        // the file hashed, or the first of the two compared
    int otherFd = -1;   // compare: the second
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
};

// Starts the workers (as many as the host gives; with none, queueSegmentRead reads on the
// program's thread) and forgets the bytes read.
void startSegmentReaders();
// Stops them after the segment in hand each; outcomes not taken are dropped.
void stopSegmentReaders();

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
