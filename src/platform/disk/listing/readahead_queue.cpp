#include "platform/disk/listing/readahead_queue.h"

#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <mutex>

#include "platform/disk/listing/descriptors.h"

namespace zelkor::platform {

namespace {

// Each worker reads a few directories ahead (each held open until it is taken; at most a
// sixteenth of the descriptors the process may have), all of them together a few MB at most.
constexpr std::size_t kListingsAheadPerWorker = 8;
constexpr std::size_t kBytesAhead = std::size_t{2} << 20;
// A job's host path has this much room before it is begun (under the lock), most paths fit.
constexpr std::size_t kHostPathRoom = 256;
// The program takes up to this many listings read ahead off the queue at once, so that it takes
// the lock for one listing in several.
constexpr std::size_t kHeldByProgram = 8;
// Batches used up are kept to be filled again, a few at most.
constexpr std::size_t kSpareBatches = 16;
// How far past the queue's front a directory the program asks for is looked for among those
// not begun yet; a directory further on (or not queued at all) the program reads itself.
constexpr std::size_t kLookedForAhead = 64;
// The program waits for a worker to finish the directory it asks for a fifth of a millisecond at
// a time, as long as the worker's processor time grows meanwhile (a big directory takes it
// milliseconds). A worker whose time stands still has lost its core to another thread (on a busy
// host for a time slice, milliseconds) or waits for the disk, and then the program reads the
// directory itself rather than wait with the whole walk.
constexpr long kWaitSliceMicroseconds = 200;
// Before it sleeps, the program looks at the job for this long with the lock let go: a worker
// mostly finishes the directory within microseconds, and a sleep would cost the program a wake
// and the worker a call to wake it, far more than the look.
constexpr long kLookBeforeSleepNanoseconds = 50'000;
// A worker out of room with directories still queued looks for room made for this long before it
// sleeps: while the program takes listings it makes room every few tens of microseconds, and a
// worker woken instead waits for a core (on a busy host long enough for the walk to catch up
// with the read-ahead) and costs the program the call that wakes it.
constexpr long kLookForRoomNanoseconds = 100'000;
// The read-ahead starts with as many workers as the other services. Once the listings taken
// average this many entries (after the first few), the workers' naming (about a microsecond an
// entry) binds the walk, and one worker for each further core beside the program's joins them
// for the rest of it, up to kMostReadAheadWorkers. Among smaller directories the program's thread
// binds, and more workers would only cost it more (the lock, the hand-over, the cores shared).
constexpr std::size_t kBigDirectory = 256;
constexpr std::size_t kJudgedAfter = 16;
// Directories the program is done with wait for a worker to close them and free their
// listings, a few at most; they are handed over with the next listing taken.
constexpr std::size_t kMostRetired = 64;

bool sameDrive(const DriveRoot& a, const DriveRoot& b) {
    return a.identity == b.identity && a.mountId == b.mountId && a.mountIdKnown == b.mountIdKnown;
}

// A job made outside the lock, with room for a host path.
std::shared_ptr<ReadAheadJob> newJob() {
    auto job = std::make_shared<ReadAheadJob>();
    job->hostPath.reserve(kHostPathRoom);
    return job;
}

// Jobs and listings a worker keeps to read into again, and the largest listing worth keeping: a
// directory of many entries costs its allocations little beside its reading, and its room kept
// would cost memory.
constexpr std::size_t kSparesPerWorker = 16;
constexpr std::size_t kLargestSpare = 256;

// The processor time of a worker's thread (or the time of another clock) in nanoseconds, -1
// when it cannot be told.
std::int64_t processorTime(clockid_t clock) {
    timespec t{};
    if (clock == kNoClock || clock_gettime(clock, &t) != 0) return -1;
    return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

void ReadAhead::queue(const DriveRoot& root, std::string_view parentPath,
                      const std::vector<QueuedDirectory>& directories) {
    if (directories.empty()) return;
    if (!started) {
        std::lock_guard<HandOverLock> hold(lock);
        if (!startWorkers()) return;
    }
    int rootFd = rootDuplicate(root);
    if (rootFd < 0) return;
    std::unique_ptr<ReadAheadBatch> batch = std::move(nextBatch);
    if (!batch) batch = std::make_unique<ReadAheadBatch>();
    batch->refill(root, rootFd, parentPath);
    for (const QueuedDirectory& d : directories) batch->add(d.hostName, d.identity);
    std::unique_lock<HandOverLock> hold(lock);
    batches.push_back(std::move(batch));
    if (!spareBatches.empty()) {
        nextBatch = std::move(spareBatches.back());
        spareBatches.pop_back();
    }
    handOverRetired();
    checkInvariants(true);
    const bool wakeOne = idleWorkers > 0 && doneAhead + jobsInHand <= mostAhead / 2;
    hold.unlock();
    if (wakeOne) wake.notifyOne();  // and it the others, as long as there is room (run)
}

std::shared_ptr<ReadAheadJob> ReadAhead::take(const DirectoryIdentity& identity, const DriveRoot& root,
                                              bool everySubdirectory, bool& subdirectoriesQueued) {
    subdirectoriesQueued = false;
    auto isIt = [&](const std::shared_ptr<ReadAheadJob>& j) {
        return j->identity == identity && sameDrive(j->root, root);
    };
    // A listing without subdirectories has none to queue: that is known without a look at its entries.
    auto noneToQueue = [everySubdirectory](const ReadAheadJob& j) {
        return everySubdirectory && j.usable && j.listing.directories.empty();
    };
    std::shared_ptr<ReadAheadJob> job = takeHeld(isIt);
    if (job && !(everySubdirectory && job->usable && job->subdirectoryBatch)) {  // no lock at all
        subdirectoriesQueued = noneToQueue(*job);
        return job;
    }
    std::unique_lock<HandOverLock> hold(lock);
    if (!job) {
        auto at = std::find_if(begun.begin(), begun.end(), isIt);
        if (at == begun.end()) {
            if (skipNotBegun(identity, root)) wakeAtLowWater();
            checkInvariants(true);
            return nullptr;
        }
        job = *at;
        for (auto it = begun.begin(); it != at + 1; ++it) unqueue(**it);
        begun.erase(begun.begin(), at + 1);
        ++waiting;
        const bool done = waitForReader(hold, *job);
        --waiting;
        if (!done) {  // its worker is held up: the program reads the directory itself
            wakeAtLowWater();
            checkInvariants(true);
            return nullptr;
        }
        holdDone();
    }
    handOverRetired();
    if (everySubdirectory && job->usable && job->subdirectoryBatch) {
        batches.push_back(std::move(job->subdirectoryBatch));
        subdirectoriesQueued = true;
    } else {
        subdirectoriesQueued = noneToQueue(*job);
    }
    wakeAtLowWater();
    checkInvariants(true);
    return job;
}

bool ReadAhead::retire(int fd, DirectoryListing& listing) {
    if (!started) return false;
    if (toRetire.size() >= kMostRetired) {
        std::unique_lock<HandOverLock> hold(lock, std::try_to_lock);
        if (!hold.owns_lock()) return false;
        handOverRetired();
    }
    toRetire.push_back({fd, std::move(listing), nullptr});
    return true;
}

void ReadAhead::retire(std::shared_ptr<ReadAheadJob>& job) {
    if (toRetire.size() < kMostRetired) toRetire.push_back({-1, {}, std::move(job)});
    job.reset();
}

std::size_t ReadAhead::ready() {
    std::lock_guard<HandOverLock> hold(lock);
    return doneAhead + held.size();
}

void ReadAhead::drop() {
    std::lock_guard<HandOverLock> hold(lock);
    dropQueue();
    handOverRetired();
    checkInvariants(true);
}

void ReadAhead::release() {
    std::unique_lock<HandOverLock> hold(lock);
    dropQueue();
    ++waiting;
    finished.wait(hold, [&] { return jobsInHand == 0; });
    --waiting;
    checkInvariants(true);
    assert(jobsInHand == 0);  // no worker opens from a root any more
    closeRootDuplicates();
    closeRetired();
}

void ReadAhead::stop() {
    if (!started) return;
    {
        std::lock_guard<HandOverLock> hold(lock);
        dropQueue();
        stopping = true;
    }
    wake.notifyAll();
    for (std::thread& worker : workers) worker.join();
    assert(jobsInHand == 0 && doneAhead == 0 && bytesAhead == 0 && idleWorkers == 0);  // a fresh start
    workers.clear();
    holds.clear();
    holdsClaimed = 0;
    closeRootDuplicates();
    closeRetired();
    stopping = false;
    started = false;
}

// Under the lock. As many workers as can be had, none at all meaning that every directory
// is read by the program; none either when the process may have so few descriptors that not
// one listing could be held ahead. Each worker's hold is made here, before it starts.
bool ReadAhead::startWorkers() {
    if (started) return true;
    if (descriptorShare(16, 64) == 0) return false;
    takenListings = 0;
    takenEntries = 0;
    joined = false;
    addWorkers(workerCount());
    started = !workers.empty();
    return started;
}

// Under the lock. The holds of the workers added are made before they start; a worker claims
// the first hold not claimed yet, so the holds of those the host refused (the last) go unclaimed.
void ReadAhead::addWorkers(std::size_t count) {
    const std::size_t before = workers.size();
    for (std::size_t i = 0; i < count; ++i) {
        auto mine = std::make_unique<WorkerHold>();
        mine->buffer.reset(new char[kDirentBufferSize]);
        mine->fresh = newJob();
        holds.push_back(std::move(mine));
    }
    const std::size_t running = before + startWorkerThreads(workers, count, [this] { run(); });
    holds.resize(running);
    mostAhead = running > 0 ? std::min(kListingsAheadPerWorker * running, descriptorShare(16, 64)) : 0;
}

void ReadAhead::noteTaken(std::size_t entries) {
    if (joined) return;
    ++takenListings;
    takenEntries += entries;
    if (takenListings < kJudgedAfter || takenEntries < kBigDirectory * takenListings) return;
    joined = true;
    const std::size_t wanted = workerCount(kMostReadAheadWorkers);
    std::lock_guard<HandOverLock> hold(lock);
    if (started && !stopping && wanted > workers.size()) addWorkers(wanted - workers.size());
}

// The read-ahead's own descriptor of a drive's root, so that a worker never uses one the
// program may close. Only the program's thread calls it.
int ReadAhead::rootDuplicate(const DriveRoot& root) {
    for (const auto& [known, fd] : roots) {
        if (sameDrive(known, root)) return fd;
    }
    int fd = fcntl(root.fd, F_DUPFD_CLOEXEC, 0);
    if (fd >= 0) roots.emplace_back(root, fd);
    return fd;
}

// With no batch left that uses them and no job in hand (the queue is empty and the workers hold
// nothing, or the workers are stopped).
void ReadAhead::closeRootDuplicates() {
    for (const auto& [known, fd] : roots) close(fd);
    roots.clear();
}

// Under the lock. Idle workers are woken only once the listings ahead have fallen to half the
// most, and then one of them, which wakes the next while there is room (run): one wake for
// each listing taken, or all of them at once, would cost the program more than the listing.
void ReadAhead::wakeAtLowWater() {
    if (idleWorkers > 0 && doneAhead + jobsInHand <= mostAhead / 2) wake.notifyOne();
}

// Under the lock.
void ReadAhead::handOverRetired() {
    if (toRetire.empty()) return;
    if (retired.empty()) {
        retired.swap(toRetire);
    } else {
        for (Retired& r : toRetire) retired.push_back(std::move(r));
        toRetire.clear();
    }
}

void ReadAhead::closeRetired() {
    handOverRetired();
    for (Retired& r : retired) {
        if (r.fd >= 0) close(r.fd);
    }
    retired.clear();
}

// Under the lock: the job leaves the queue.
void ReadAhead::unqueue(ReadAheadJob& job) {
    if (job.queued && job.state == ReadAheadJobState::done) {
        --doneAhead;
        bytesAhead -= job.bytes;
        roomMade.fetch_add(1, std::memory_order_relaxed);
    }
    job.queued = false;
}

// The done jobs at the front of the queue go to the program's own hand, a few at most, so
// that the next few listings are taken without the lock. Under the lock.
void ReadAhead::holdDone() {
    const std::size_t most = std::min(kHeldByProgram, mostAhead);
    while (held.size() < most && !begun.empty() && begun.front()->state == ReadAheadJobState::done) {
        unqueue(*begun.front());
        held.push_back(std::move(begun.front()));
        begun.pop_front();
    }
}

// The held job that isIt picks, those held before it dropped; nullptr, and all of them
// dropped, when none is (they all come before whatever is still queued). The program's thread
// alone.
template <typename IsIt>
std::shared_ptr<ReadAheadJob> ReadAhead::takeHeld(IsIt isIt) {
    auto at = std::find_if(held.begin(), held.end(), isIt);
    std::shared_ptr<ReadAheadJob> job;
    if (at != held.end()) job = std::move(*at++);
    for (auto it = held.begin(); it != at; ++it) {
        if (*it) retire(*it);
    }
    held.erase(held.begin(), at);
    return job;
}

// Under the lock.
void ReadAhead::dropQueue() {
    held.clear();
    for (auto& job : begun) unqueue(*job);
    begun.clear();
    batches.clear();
}

// Under the lock, with no job begun for identity: when it is among the next directories not
// begun, everything before it and it itself leave the queue (the program reads it itself).
bool ReadAhead::skipNotBegun(const DirectoryIdentity& identity, const DriveRoot& root) {
    std::size_t looked = 0;
    for (std::size_t b = 0; b < batches.size() && looked < kLookedForAhead; ++b) {
        ReadAheadBatch& batch = *batches[b];
        if (!sameDrive(batch.root, root)) {
            looked += batch.identities.size() - batch.next;
            continue;
        }
        for (std::size_t i = batch.next; i < batch.identities.size() && looked < kLookedForAhead; ++i, ++looked) {
            if (batch.identities[i] != identity) continue;
            for (auto& job : begun) unqueue(*job);
            begun.clear();
            batches.erase(batches.begin(), batches.begin() + static_cast<std::ptrdiff_t>(b));
            batch.next = i + 1;
            if (batch.next == batch.identities.size()) popBatch();
            return true;
        }
    }
    return false;
}

// Under the lock: the next directory not begun, as a job now begun and in the worker's hand
// (its fresh job, made before it took the lock, when it has one); nullptr when none is left or
// there is no room ahead. A batch used up and not kept goes to the hold's usedUp, for the
// worker to free outside the lock.
std::shared_ptr<ReadAheadJob> ReadAhead::beginNext(WorkerHold& mine) {
    if (batches.empty() || doneAhead + jobsInHand >= mostAhead || bytesAhead >= kBytesAhead) return nullptr;
    ReadAheadBatch& batch = *batches.front();
    std::shared_ptr<ReadAheadJob> job = mine.fresh ? std::move(mine.fresh) : std::make_shared<ReadAheadJob>();
    std::string_view name = batch.name(batch.next);
    job->hostPath.assign(batch.parentPath);
    if (!job->hostPath.empty()) job->hostPath.push_back('/');
    job->hostPath.append(name);
    job->identity = batch.identities[batch.next];
    job->readerClock = mine.clock;
    const bool last = ++batch.next == batch.identities.size();
    if (last) {
        job->root = std::move(batch.root);
        popBatch(&mine.usedUp);
    } else {
        job->root = batch.root;
    }
    begun.push_back(job);
    ++jobsInHand;
    return job;
}

// Under the lock: the first batch is used up, and kept for the program to fill again; beyond
// the spares it goes to usedUp when the caller frees it later, else at once.
void ReadAhead::popBatch(std::unique_ptr<ReadAheadBatch>* usedUp) {
    if (spareBatches.size() < kSpareBatches) {
        batches.front()->root = DriveRoot{};  // it holds the drive's mount table
        spareBatches.push_back(std::move(batches.front()));
    } else if (usedUp != nullptr) {
        *usedUp = std::move(batches.front());
    }
    batches.pop_front();
}

// A worker takes the lock once for each directory: to mark the one it read done and to begin
// the next. Whatever costs more than a few instructions (reading, closing, freeing) happens
// outside the lock.
void ReadAhead::run() {
    std::unique_lock<HandOverLock> hold(lock);
    WorkerHold& mine = *holds[holdsClaimed++];
    if (pthread_getcpuclockid(pthread_self(), &mine.clock) != 0) mine.clock = kNoClock;
    while (true) {
        if (mine.job) {
            mine.job->state = ReadAheadJobState::done;
            if (mine.job->queued) {
                ++doneAhead;
                bytesAhead += mine.job->bytes;
            }
            --jobsInHand;
            if (waiting > 0) finished.notifyAll();
        }
        mine.read = std::move(mine.job);  // let go outside the lock
        mine.job = beginNext(mine);
        if (!mine.job && !stopping && !batches.empty()) {
            const std::uint32_t seen = roomMade.load(std::memory_order_relaxed);
            hold.unlock();
            mine.read.reset();
            const bool madeRoom = lookForRoom(seen);
            hold.lock();
            if (madeRoom) mine.job = beginNext(mine);
        }
        if (!mine.job && !stopping) {
            const bool nothingQueued = batches.empty();
            hold.unlock();
            mine.read.reset();  // a job dropped while it was read closes here
            // The walk is over (or waits for the program): what the worker kept for reuse goes,
            // so that it costs no memory beside the catalog the walk built.
            if (nothingQueued) mine.dropSpares();
            hold.lock();
            ++idleWorkers;
            wake.wait(hold, [&] { return stopping || (mine.job = beginNext(mine)) != nullptr; });
            --idleWorkers;
        }
        checkInvariants(false);
        if (stopping) break;
        mine.toClose.swap(retired);
        const bool wakeNext = idleWorkers > 0 && !batches.empty() && doneAhead + jobsInHand < mostAhead;
        hold.unlock();
        if (wakeNext) wake.notifyOne();
        mine.read.reset();
        mine.usedUp.reset();
        for (Retired& r : mine.toClose) {
            if (r.fd >= 0) close(r.fd);
        }
        mine.keepForReuse(mine.toClose);
        readJob(*mine.job, mine.buffer.get());
        if (!mine.fresh) mine.fresh = mine.freshJob();
        hold.lock();
    }
}

// Outside the lock: whether the program made room ahead since it was seen, looking for a moment.
bool ReadAhead::lookForRoom(std::uint32_t seen) const {
    const std::int64_t until = processorTime(CLOCK_MONOTONIC) + kLookForRoomNanoseconds;
    while (roomMade.load(std::memory_order_relaxed) == seen) {
        for (int i = 0; i < 64; ++i) __builtin_ia32_pause();
        if (processorTime(CLOCK_MONOTONIC) >= until) return false;
    }
    return true;
}

std::shared_ptr<ReadAheadJob> WorkerHold::freshJob() {
    if (spareJobs.empty()) return newJob();
    std::shared_ptr<ReadAheadJob> reused = std::move(spareJobs.back());
    spareJobs.pop_back();
    if (!spareListings.empty() && reused->listing.entries.capacity() == 0) {
        reused->listing = std::move(spareListings.back());
        spareListings.pop_back();
    }
    return reused;
}

void WorkerHold::dropSpares() {
    spareJobs.clear();
    spareListings.clear();
}

void WorkerHold::keepForReuse(std::vector<Retired>& closed) {
    for (Retired& r : closed) {
        if (r.job && r.job.use_count() == 1 && spareJobs.size() < kSparesPerWorker && r.job->roomFor() <= kLargestSpare) {
            r.job->emptyForReuse();
            spareJobs.push_back(std::move(r.job));
        }
        if (r.listing.entries.capacity() > 0 && r.listing.entries.capacity() <= kLargestSpare &&
            spareListings.size() < kSparesPerWorker) {
            emptyForReuse(r.listing);
            spareListings.push_back(std::move(r.listing));
        }
    }
    closed.clear();
}

// Under the lock: whether the job begun is done, waiting while its worker gets on with it.
bool ReadAhead::waitForReader(std::unique_lock<HandOverLock>& hold, const ReadAheadJob& job) {
    auto done = [&job] { return job.state.load(std::memory_order_acquire) == ReadAheadJobState::done; };
    if (done()) return true;
    std::int64_t before = processorTime(job.readerClock);
    hold.unlock();
    const std::int64_t lookUntil = processorTime(CLOCK_MONOTONIC) + kLookBeforeSleepNanoseconds;
    while (!done()) {
        for (int i = 0; i < 64; ++i) __builtin_ia32_pause();
        if (processorTime(CLOCK_MONOTONIC) >= lookUntil) break;
    }
    hold.lock();
    while (!finished.waitFor(hold, kWaitSliceMicroseconds, done)) {
        const std::int64_t now = processorTime(job.readerClock);
        if (now < 0 || now == before) return false;
        before = now;
    }
    return true;
}

// Under the lock; onProgramsThread adds the fields that are the program's alone.
void ReadAhead::checkInvariants(bool onProgramsThread) const {
#ifndef NDEBUG
    std::size_t done = 0, bytes = 0, reading = 0;
    for (const auto& job : begun) {
        assert(job->queued);
        if (job->state == ReadAheadJobState::done) {
            ++done;
            bytes += job->bytes;
        } else {
            ++reading;
        }
    }
    assert(done == doneAhead && bytes == bytesAhead);
    assert(reading <= jobsInHand && jobsInHand <= workers.size());
    assert(doneAhead + jobsInHand <= mostAhead);
    for (const auto& batch : batches) {
        assert(batch->next < batch->identities.size());
        assert(batch->nameEnds.size() == batch->identities.size());
        assert(batch->root.fd >= 0);
    }
    assert(spareBatches.size() <= kSpareBatches);
    for (const auto& spare : spareBatches) assert(!spare->root.mounts);
    assert(idleWorkers <= workers.size() && waiting <= 1);
    assert(mostAhead > 0 && holds.size() == workers.size() && holdsClaimed <= holds.size());
    assert(!stopping || (begun.empty() && batches.empty()));
    if (!onProgramsThread) return;
    assert(started && held.size() <= std::min(kHeldByProgram, mostAhead));
    for (const auto& job : held) assert(job == nullptr || (job->state == ReadAheadJobState::done && !job->queued));
    assert(toRetire.size() <= kMostRetired);
    for (const auto& batch : batches) {
        assert(std::any_of(roots.begin(), roots.end(), [&](const auto& r) { return r.second == batch->root.fd; }));
    }
#else
    static_cast<void>(onProgramsThread);
#endif
}

}  // namespace zelkor::platform
