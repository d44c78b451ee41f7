// The read-ahead's queue and its workers (readahead.h says what they do for the program): what
// the program and the workers hand each other under one lock, and each worker's loop. Only
// readahead.cpp uses it, and from the program's thread alone.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/disk/drive_table.h"
#include "platform/disk/listing/directory_listing.h"
#include "platform/disk/listing/readahead.h"
#include "platform/disk/listing/readahead_jobs.h"
#include "platform/disk/worker_threads.h"

namespace zelkor::platform {

// What the program is done with, for a worker to close and free: a directory's descriptor and
// its listing, or what is left of a job taken.
struct Retired {
    int fd = -1;
    DirectoryListing listing;
    std::shared_ptr<ReadAheadJob> job;
};

// What one worker holds from one pass of the lock to the next. The queue owns it rather than
// the worker's stack, so that the leak checker always finds an owner of what a worker holds: it
// does not scan a thread's stack that it cannot match to a thread it knows of.
struct WorkerHold {
    clockid_t clock = kNoClock;               // of the worker's processor time, once it runs
    std::unique_ptr<char[]> buffer;          // kDirentBufferSize bytes for getdents
    std::shared_ptr<ReadAheadJob> job;       // begun, being read
    std::shared_ptr<ReadAheadJob> read;      // done, let go outside the lock
    std::shared_ptr<ReadAheadJob> fresh;     // the next job, made outside the lock
    std::unique_ptr<ReadAheadBatch> usedUp;  // freed outside the lock
    std::vector<Retired> toClose;            // closed outside the lock
    // What the worker closed, emptied with its room kept, to be read into again: the next
    // fresh jobs come from here, so a directory costs no allocation for most of its listing.
    std::vector<std::shared_ptr<ReadAheadJob>> spareJobs;
    std::vector<DirectoryListing> spareListings;

    // The worker's next job, made of what it keeps where it can.
    std::shared_ptr<ReadAheadJob> freshJob();
    // Keeps what it closed for freshJob, a few at most, and lets the rest go.
    void keepForReuse(std::vector<Retired>& closed);
    void dropSpares();
};

// The queue, in the order the program will ask: the jobs begun (reading or done), then the
// batches' directories not begun yet. Workers begin the first directory not begun whenever
// there is room ahead, so every job begun comes before every directory not begun.
//
// Invariants. Fields marked "program" are the program's thread's alone; the others are under
// the lock. checkInvariants asserts them (in builds with assertions: the sanitizer build).
//   1. begun: the jobs begun and still queued, in queue order, each with queued set. doneAhead
//      is the number of those done, bytesAhead the sum of their bytes. A job leaves the queue
//      only through unqueue, which takes it out of both counts.
//   2. jobsInHand: the jobs begun whose worker has not yet marked them done, queued or not; one
//      per worker at most. Every job of begun still reading is among them. A job in hand holds a
//      descriptor of a drive's root from roots, so roots are closed only with none in hand.
//   3. doneAhead + jobsInHand <= mostAhead: a worker begins a job only with room ahead (a job
//      done moves from one count to the other). bytesAhead passes kBytesAhead by one listing at
//      most, since only a job begun below it can add to it.
//   4. batches: the directories not begun, in queue order; each batch has at least one left
//      (next < size), one name end and one identity per directory, and a root fd from roots.
//      spareBatches (at most kSpareBatches) hold no drive; nextBatch (program) is the next to fill.
//   5. held (program): done jobs taken off the queue at its front, at most kHeldByProgram and
//      mostAhead; they come before every job begun.
//   6. idleWorkers: workers asleep on wake, at most the workers. waiting: 1 while the program
//      sleeps on finished (a job to be done, or none left in hand), else 0.
//   7. started (program): the workers run, one hold each in holds (claimed by the worker at its
//      start), and mostAhead > 0. stopping only within stop(), with the queue empty.
//   8. roots (program): one descriptor per drive, the read-ahead's own duplicate.
//   9. retired: handed over for the workers to close; toRetire (program): not handed over yet,
//      at most kMostRetired.
class ReadAhead {
public:
    ~ReadAhead() { stop(); }

    bool idle() const { return !started; }

    // Queues the subdirectories of the directory at parentPath on root, in the order the
    // program will ask for them.
    void queue(const DriveRoot& root, std::string_view parentPath, const std::vector<QueuedDirectory>& directories);

    // The done job for identity on root, everything queued before it dropped; nullptr when it
    // is not queued near the front or no worker has begun it. With everySubdirectory (the search
    // hands out every subdirectory) its subdirectories are queued at once, when the worker made
    // them a batch, or it has none; subdirectoriesQueued tells.
    std::shared_ptr<ReadAheadJob> take(const DirectoryIdentity& identity, const DriveRoot& root, bool everySubdirectory,
                                       bool& subdirectoriesQueued);

    // Keeps fd and listing for the workers to close and free, handed over with the next listing
    // taken or queued (the program takes no lock for them); false when the workers are not
    // running or many are waiting.
    bool retire(int fd, DirectoryListing& listing);
    // What is left of a job taken, for a worker to free.
    void retire(std::shared_ptr<ReadAheadJob>& job);

    std::size_t ready();

    // The program took a listing read ahead of entries entries (see kBigDirectory).
    void noteTaken(std::size_t entries);

    void drop();

    // Drops everything and waits until the workers hold no job, then closes the duplicates of
    // the drives' roots and the descriptors retired.
    void release();

    void stop();

private:
    bool startWorkers();
    void addWorkers(std::size_t count);
    int rootDuplicate(const DriveRoot& root);
    void closeRootDuplicates();
    void wakeAtLowWater();
    void handOverRetired();
    void closeRetired();
    void unqueue(ReadAheadJob& job);
    void holdDone();
    bool waitForReader(std::unique_lock<HandOverLock>& hold, const ReadAheadJob& job);
    template <typename IsIt>
    std::shared_ptr<ReadAheadJob> takeHeld(IsIt isIt);
    void dropQueue();
    bool skipNotBegun(const DirectoryIdentity& identity, const DriveRoot& root);
    std::shared_ptr<ReadAheadJob> beginNext(WorkerHold& mine);
    bool lookForRoom(std::uint32_t seen) const;
    void popBatch(std::unique_ptr<ReadAheadBatch>* usedUp = nullptr);
    void run();
    void checkInvariants(bool onProgramsThread) const;

    HandOverLock lock;
    HandOverSignal wake;      // the workers: room ahead, a directory queued, or stop
    HandOverSignal finished;  // the program: a job done or let go
    std::deque<std::shared_ptr<ReadAheadJob>> begun;
    std::deque<std::shared_ptr<ReadAheadJob>> held;             // program
    std::deque<std::unique_ptr<ReadAheadBatch>> batches;
    std::vector<std::unique_ptr<ReadAheadBatch>> spareBatches;  // used up, to be filled again
    std::unique_ptr<ReadAheadBatch> nextBatch;                  // program
    std::size_t doneAhead = 0;
    std::size_t bytesAhead = 0;
    std::size_t jobsInHand = 0;
    std::size_t idleWorkers = 0;
    std::size_t waiting = 0;
    std::size_t mostAhead = 0;  // listings read ahead or in hand at a time
    // Counts the done listings that left the queue (room made), so that a worker out of room may
    // look for it without the lock.
    std::atomic<std::uint32_t> roomMade{0};
    bool stopping = false;
    bool started = false;                          // program
    std::vector<std::pair<DriveRoot, int>> roots;  // program
    std::vector<Retired> retired;
    std::vector<Retired> toRetire;  // program
    std::vector<std::thread> workers;
    std::vector<std::unique_ptr<WorkerHold>> holds;  // one per worker started
    std::size_t holdsClaimed = 0;
    std::size_t takenListings = 0;  // program: taken since the workers started
    std::size_t takenEntries = 0;   // program
    bool joined = false;            // program: the workers for big directories have joined
};

}  // namespace zelkor::platform
