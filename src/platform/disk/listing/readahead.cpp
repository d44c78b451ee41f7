#include "platform/disk/listing/readahead.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/disk/disk.h"
#include "platform/disk/listing/descriptors.h"
#include "platform/disk/listing/readahead_jobs.h"
#include "platform/disk/mount_points.h"
#include "platform/disk/worker_threads.h"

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
// Directories the program is done with wait for a worker to close them and free their
// listings, a few at most; they are handed over with the next listing taken.
constexpr std::size_t kMostRetired = 16;

std::uint32_t listingsTaken = 0;

bool sameDrive(const DriveRoot& a, const DriveRoot& b) {
    return a.identity == b.identity && a.mountId == b.mountId && a.mountIdKnown == b.mountIdKnown;
}

// What the program is done with, for a worker to close and free: a directory's descriptor and
// its listing, or what is left of a job taken.
struct Retired {
    int fd = -1;
    DirectoryListing listing;
    std::shared_ptr<ReadAheadJob> job;
};

// The queue, in the order the program will ask: the jobs begun (reading or done), then the
// batches' directories not begun yet. Workers begin the first directory not begun whenever
// there is room ahead, so every job begun comes before every directory not begun.
class ReadAhead {
public:
    ~ReadAhead() { stop(); }

    bool idle() const { return !started; }

    void queue(const DriveRoot& root, std::string_view parentPath, const std::vector<QueuedDirectory>& directories) {
        if (directories.empty()) return;
        if (!started) {
            std::lock_guard<HandOverLock> hold(lock);
            if (!startWorkers()) return;
        }
        int rootFd = rootDuplicate(root);
        if (rootFd < 0) return;
        std::unique_ptr<ReadAheadBatch> batch = std::move(nextBatch);
        if (!batch) batch = std::make_unique<ReadAheadBatch>();
        batch->root = root;
        batch->root.fd = rootFd;
        batch->parentPath.assign(parentPath);
        batch->names.clear();
        batch->nameEnds.clear();
        batch->identities.clear();
        batch->next = 0;
        for (const QueuedDirectory& d : directories) {
            batch->names.append(d.hostName);
            batch->nameEnds.push_back(static_cast<std::uint32_t>(batch->names.size()));
            batch->identities.push_back(d.identity);
        }
        std::unique_lock<HandOverLock> hold(lock);
        batches.push_back(std::move(batch));
        if (!spareBatches.empty()) {
            nextBatch = std::move(spareBatches.back());
            spareBatches.pop_back();
        }
        handOverRetired();
        const bool wakeOne = idleWorkers > 0 && doneAhead + jobsInHand <= mostAhead / 2;
        hold.unlock();
        if (wakeOne) wake.notifyOne();  // and it the others, as long as there is room (run)
    }

    // The done job for identity on root, everything queued before it dropped; nullptr when it
    // is not queued near the front or no worker has begun it. With everySubdirectory (the search
    // hands out every subdirectory) its subdirectories are queued at once, when the worker made
    // them a batch; subdirectoriesQueued tells.
    std::shared_ptr<ReadAheadJob> take(const DirectoryIdentity& identity, const DriveRoot& root, bool everySubdirectory,
                              bool& subdirectoriesQueued) {
        subdirectoriesQueued = false;
        auto isIt = [&](const std::shared_ptr<ReadAheadJob>& j) { return j->identity == identity && sameDrive(j->root, root); };
        std::shared_ptr<ReadAheadJob> job = takeHeld(isIt);
        if (job && !(everySubdirectory && job->usable && job->subdirectoryBatch)) return job;  // no lock at all
        std::unique_lock<HandOverLock> hold(lock);
        if (!job) {
            auto at = std::find_if(begun.begin(), begun.end(), isIt);
            if (at == begun.end()) {
                if (skipNotBegun(identity, root)) wakeAtLowWater();
                return nullptr;
            }
            job = *at;
            for (auto it = begun.begin(); it != at + 1; ++it) unqueue(**it);
            begun.erase(begun.begin(), at + 1);
            ++waiting;
            finished.wait(hold, [&] { return job->state == ReadAheadJobState::done; });
            --waiting;
            holdDone();
        }
        handOverRetired();
        if (everySubdirectory && job->usable && job->subdirectoryBatch) {
            batches.push_back(std::move(job->subdirectoryBatch));
            subdirectoriesQueued = true;
        }
        wakeAtLowWater();
        return job;
    }

    // Keeps fd and listing for the workers to close and free, handed over with the next listing
    // taken or queued (the program takes no lock for them); false when the workers are not
    // running or many are waiting.
    bool retire(int fd, DirectoryListing& listing) {
        if (!started) return false;
        if (toRetire.size() >= kMostRetired) {
            std::unique_lock<HandOverLock> hold(lock, std::try_to_lock);
            if (!hold.owns_lock()) return false;
            handOverRetired();
        }
        toRetire.push_back({fd, std::move(listing), nullptr});
        return true;
    }

    // What is left of a job taken, for a worker to free.
    void retire(std::shared_ptr<ReadAheadJob>& job) {
        if (toRetire.size() < kMostRetired) toRetire.push_back({-1, {}, std::move(job)});
        job.reset();
    }

    std::size_t ready() {
        std::lock_guard<HandOverLock> hold(lock);
        return doneAhead + held.size();
    }

    void drop() {
        std::lock_guard<HandOverLock> hold(lock);
        dropQueue();
        handOverRetired();
    }

    // Drops everything and waits until the workers hold no job, then closes the duplicates of
    // the drives' roots and the descriptors retired.
    void release() {
        std::unique_lock<HandOverLock> hold(lock);
        dropQueue();
        ++waiting;
        finished.wait(hold, [&] { return jobsInHand == 0; });
        --waiting;
        closeRootDuplicates();
        closeRetired();
    }

    void stop() {
        if (!started) return;
        {
            std::lock_guard<HandOverLock> hold(lock);
            dropQueue();
            stopping = true;
        }
        wake.notifyAll();
        for (std::thread& worker : workers) worker.join();
        workers.clear();
        closeRootDuplicates();
        closeRetired();
        stopping = false;
        started = false;
    }

private:
    // Under the lock. As many workers as can be had, none at all meaning that every directory
    // is read by the program; none either when the process may have so few descriptors that not
    // one listing could be held ahead.
    bool startWorkers() {
        if (started) return true;
        if (descriptorShare(16, 64) == 0) return false;
        started = startWorkerThreads(workers, workerCount(), [this] { run(); }) > 0;
        mostAhead = std::min(kListingsAheadPerWorker * workers.size(), descriptorShare(16, 64));
        return started;
    }

    // The read-ahead's own descriptor of a drive's root, so that a worker never uses one the
    // program may close. Only the program's thread calls it.
    int rootDuplicate(const DriveRoot& root) {
        for (const auto& [known, fd] : roots) {
            if (sameDrive(known, root)) return fd;
        }
        int fd = fcntl(root.fd, F_DUPFD_CLOEXEC, 0);
        if (fd >= 0) roots.emplace_back(root, fd);
        return fd;
    }

    // With no batch left that uses them (the queue is empty, or the workers are stopped).
    void closeRootDuplicates() {
        for (const auto& [known, fd] : roots) close(fd);
        roots.clear();
    }

    // Under the lock. Idle workers are woken only once the listings ahead have fallen to half the
    // most, and then one of them, which wakes the next while there is room (run): one wake for
    // each listing taken, or all of them at once, would cost the program more than the listing.
    void wakeAtLowWater() {
        if (idleWorkers > 0 && doneAhead + jobsInHand <= mostAhead / 2) wake.notifyOne();
    }

    // Under the lock.
    void handOverRetired() {
        if (toRetire.empty()) return;
        if (retired.empty()) {
            retired.swap(toRetire);
        } else {
            for (Retired& r : toRetire) retired.push_back(std::move(r));
            toRetire.clear();
        }
    }

    void closeRetired() {
        handOverRetired();
        for (Retired& r : retired) {
            if (r.fd >= 0) close(r.fd);
        }
        retired.clear();
    }

    // Under the lock: the job leaves the queue.
    void unqueue(ReadAheadJob& job) {
        if (job.queued && job.state == ReadAheadJobState::done) {
            --doneAhead;
            bytesAhead -= job.bytes;
        }
        job.queued = false;
    }

    // The done jobs at the front of the queue go to the program's own hand, a few at most, so
    // that the next few listings are taken without the lock. Under the lock.
    void holdDone() {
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
    std::shared_ptr<ReadAheadJob> takeHeld(IsIt isIt) {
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
    void dropQueue() {
        held.clear();
        for (auto& job : begun) unqueue(*job);
        begun.clear();
        batches.clear();
    }

    // Under the lock, with no job begun for identity: when it is among the next directories not
    // begun, everything before it and it itself leave the queue (the program reads it itself).
    bool skipNotBegun(const DirectoryIdentity& identity, const DriveRoot& root) {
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

    // Under the lock: the next directory not begun, as a job now begun (fresh, made by the worker
    // before it took the lock, when there is one); nullptr when none is left or there is no room
    // ahead. A batch used up and not kept goes to usedUp, for the worker to free outside the lock.
    std::shared_ptr<ReadAheadJob> beginNext(std::shared_ptr<ReadAheadJob>& fresh, std::unique_ptr<ReadAheadBatch>& usedUp) {
        if (batches.empty() || doneAhead + jobsInHand >= mostAhead || bytesAhead >= kBytesAhead) return nullptr;
        ReadAheadBatch& batch = *batches.front();
        std::shared_ptr<ReadAheadJob> job = fresh ? std::move(fresh) : std::make_shared<ReadAheadJob>();
        std::string_view name = batch.name(batch.next);
        job->hostPath.assign(batch.parentPath);
        if (!job->hostPath.empty()) job->hostPath.push_back('/');
        job->hostPath.append(name);
        job->identity = batch.identities[batch.next];
        const bool last = ++batch.next == batch.identities.size();
        if (last) {
            job->root = std::move(batch.root);
            popBatch(&usedUp);
        } else {
            job->root = batch.root;
        }
        begun.push_back(job);
        return job;
    }

    // Under the lock: the first batch is used up, and kept for the program to fill again; beyond
    // the spares it goes to usedUp when the caller frees it later, else at once.
    void popBatch(std::unique_ptr<ReadAheadBatch>* usedUp = nullptr) {
        if (spareBatches.size() < kSpareBatches) {
            batches.front()->root = DriveRoot{};  // it holds the drive's mount table
            spareBatches.push_back(std::move(batches.front()));
        } else if (usedUp != nullptr) {
            *usedUp = std::move(batches.front());
        }
        batches.pop_front();
    }

    // A job made outside the lock, with room for a host path.
    static std::shared_ptr<ReadAheadJob> freshJob() {
        auto job = std::make_shared<ReadAheadJob>();
        job->hostPath.reserve(kHostPathRoom);
        return job;
    }

    // One pass of the lock a directory: the job read before is marked done, the next is begun.
    void run() {
        std::unique_ptr<char[]> buffer(new char[kDirentBufferSize]);
        std::shared_ptr<ReadAheadJob> job;
        std::shared_ptr<ReadAheadJob> fresh = freshJob();  // the next job, made outside the lock
        std::unique_ptr<ReadAheadBatch> usedUp;             // freed outside the lock
        std::vector<Retired> toClose;
        std::unique_lock<HandOverLock> hold(lock);
        while (true) {
            if (job) {
                job->state = ReadAheadJobState::done;
                if (job->queued) {
                    ++doneAhead;
                    bytesAhead += job->bytes;
                }
                --jobsInHand;
                if (waiting > 0) finished.notifyAll();
            }
            std::shared_ptr<ReadAheadJob> read = std::move(job);  // let go outside the lock
            job = beginNext(fresh, usedUp);
            if (!job && !stopping) {
                hold.unlock();
                read.reset();  // a job dropped while it was read closes here
                hold.lock();
                ++idleWorkers;
                wake.wait(hold, [&] { return stopping || (job = beginNext(fresh, usedUp)) != nullptr; });
                --idleWorkers;
            }
            if (stopping) break;
            ++jobsInHand;
            toClose.swap(retired);
            const bool wakeNext = idleWorkers > 0 && !batches.empty() && doneAhead + jobsInHand < mostAhead;
            hold.unlock();
            if (wakeNext) wake.notifyOne();
            read.reset();
            usedUp.reset();
            for (Retired& r : toClose) {
                if (r.fd >= 0) close(r.fd);
            }
            toClose.clear();
            readJob(*job, buffer.get());
            if (!fresh) fresh = freshJob();
            hold.lock();
        }
        hold.unlock();
        job.reset();
    }

    HandOverLock lock;
    HandOverSignal wake;      // the workers: room ahead, a directory queued, or stop
    HandOverSignal finished;  // the program: a job done or let go
    std::deque<std::shared_ptr<ReadAheadJob>> begun;
    std::deque<std::shared_ptr<ReadAheadJob>> held;  // the program's thread alone: done, taken off the queue
    std::deque<std::unique_ptr<ReadAheadBatch>> batches;
    std::vector<std::unique_ptr<ReadAheadBatch>> spareBatches;  // used up, to be filled again
    std::unique_ptr<ReadAheadBatch> nextBatch;                  // the program's thread alone: the next to fill
    std::size_t doneAhead = 0;
    std::size_t bytesAhead = 0;
    std::size_t jobsInHand = 0;  // jobs, and with them descriptors, not yet let go by a worker
    std::size_t idleWorkers = 0;    // waiting for a directory to read
    std::size_t waiting = 0;        // the program, waiting for a job to be done or let go
    std::size_t mostAhead = 0;      // listings read ahead or in hand at a time
    bool stopping = false;
    bool started = false;        // the program's thread alone reads and writes it
    std::vector<std::pair<DriveRoot, int>> roots;  // the program's thread alone, too
    std::vector<Retired> retired;                   // for a worker to close and free
    std::vector<Retired> toRetire;                  // the program's thread alone: not handed over yet
    std::vector<std::thread> workers;
};

ReadAhead readAhead;

}  // namespace

void readAheadSubdirectories(const DriveRoot& root, std::string_view hostPath,
                             const std::vector<QueuedDirectory>& directories) {
    readAhead.queue(root, hostPath, directories);
}

namespace {

// A listing a worker wrote lies in another core's cache: its entries and their names are asked
// for now, so that they arrive while the listing is checked, instead of a line at a time while
// the search hands them out.
void fetchAhead(const DirectoryListing& listing) {
    auto fetch = [](const void* data, std::size_t bytes) {
        const char* at = static_cast<const char*>(data);
        for (std::size_t offset = 0; offset < bytes; offset += 64) __builtin_prefetch(at + offset);
    };
    fetch(listing.entries.data(), listing.entries.size() * sizeof(ListedEntry));
    fetch(listing.shortTexts.data(), listing.shortTexts.size() * sizeof(BoundedText<12>));
}

}  // namespace

int takeReadAhead(const DirectoryIdentity& identity, const DriveRoot& root, DirectoryNames& names,
                  DirectoryListing& listing, bool everySubdirectory, bool& subdirectoriesQueued) {
    subdirectoriesQueued = false;
    if (readAhead.idle()) return -1;
    std::shared_ptr<ReadAheadJob> job = readAhead.take(identity, root, everySubdirectory, subdirectoriesQueued);
    if (!job || !job->usable) return -1;
    fetchAhead(job->listing);
    if (!unchangedSinceRead(*job)) return -1;
    ++listingsTaken;
    const NameRecords& known = names.records;
    if (known.ownNames.empty() && known.aliases.empty()) {
        names.records = std::move(job->records);
        if (!job->named) applyShortNames(job->listing, job->codes, names.records);
    } else {
        job->named = false;
        job->listing.shortTexts.clear();
        giveListingShortNames(job->listing, names.records, job->codes);  // names it had keep
        applyShortNames(job->listing, job->codes, names.records);
    }
    if (job->named) {
        noteSubdirectories(names, job->listing, job->subdirectories);
    } else {
        noteSubdirectories(names, job->listing);
    }
    listing = std::move(job->listing);
    int fd = job->fd;
    job->fd = -1;
    readAhead.retire(job);
    return fd;
}

void dropReadAhead() {
    if (!readAhead.idle()) readAhead.drop();
}

void releaseReadAhead() {
    if (!readAhead.idle()) readAhead.release();
}

void stopReadAhead() {
    readAhead.stop();
    listingsTaken = 0;
}

std::uint32_t readAheadListingsTaken() { return listingsTaken; }

std::size_t readAheadListingsReady() { return readAhead.ready(); }

void closeListedDirectory(int fd, DirectoryListing& listing) {
    if (fd < 0 || (!readAhead.idle() && readAhead.retire(fd, listing))) return;
    close(fd);
}

}  // namespace zelkor::platform
