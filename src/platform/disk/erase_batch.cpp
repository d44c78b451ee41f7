// The batch erase (disk.h): files looked up on the program's thread, unlinked by workers, finished
// in the order they were started.
#include "platform/disk/erase_batch.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/disk/disk.h"
#include "platform/disk/disk_paths.h"
#include "platform/disk/host_paths.h"
#include "platform/disk/listing/descriptors.h"
#include "platform/disk/refusals.h"
#include "platform/disk/worker_threads.h"

namespace zelkor::platform {

namespace {

struct EraseJob {
    // Set when it is started, on the program's thread.
    bool reachedUnlink = false;
    bool handedOver = false;           // to a worker, which sets done under the workers' lock
    std::int16_t lookupCode = kDosOk;  // the answer of a lookup that reached no unlink
    std::string_view lookupReason;     // and its refusal's reason, if the lookup gave one
    int directoryFd = -1;              // the worker's own descriptor of the directory
    DirectoryNames* names = nullptr;   // the directory's, to forget the entry once erased
    FoundEntry found;
    // Set by the worker (or by the program when there is none), read once done.
    int error = 0;  // of the unlink; 0 when it erased the name
    bool done = false;
};

// The files in flight, in the order started: a ring whose jobs (and their names' storage) are
// used again and again.
EraseJob jobs[kMostErasesInFlight];
std::size_t oldest = 0;  // the number of the oldest job in flight; job n lies at n % the bound
std::size_t started = 0;

EraseJob& jobNumber(std::size_t n) { return jobs[n % kMostErasesInFlight]; }

// The host's unlinks in one file system wait for each other beyond a few at a time (its
// journal), so more workers than this only add to the waiting.
constexpr unsigned kMostEraseWorkers = 6;

class EraseWorkers {
public:
    ~EraseWorkers() { stop(); }

    // Hands job number n (the newest), with its directory descriptor, to the workers; false
    // when there are none to be had. An idle worker is woken once a run of jobs waits, not for
    // each, so that a quick lookup is not held up by wake-ups; the program wakes them all before
    // it waits.
    bool hand(std::size_t n) {
        std::unique_lock<std::mutex> hold(lock);
        if (!startWorkers()) return false;
        held.store(held.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        toDo[handed++ % kMostErasesInFlight] = n;
        bool wakeOne = idleWorkers > 0 && (handed - taken) % kRun == 0;
        hold.unlock();
        if (wakeOne) wake.notify_one();
        return true;
    }

    // Waits for the job, and then for the workers to be close to running out of jobs, so that
    // the program finishes and starts files in runs rather than waking up for each.
    void waitFor(const EraseJob& job) {
        std::unique_lock<std::mutex> hold(lock);
        if (job.done) return;  // read here, under the lock that its worker set it under
        if (taken < handed && idleWorkers > 0) wake.notify_all();
        awaited = &job;
        finished.wait(hold, [&] { return awaitedIsDue(); });
        awaited = nullptr;
    }

    // The directory descriptors handed over whose unlink is not done yet (each job holds one).
    std::size_t holding() const { return held.load(std::memory_order_relaxed); }

    // Waits until the workers hold no more than most of those descriptors.
    void waitUntilHolding(std::size_t most) {
        if (holding() <= most) return;  // only the program's thread adds to it
        std::unique_lock<std::mutex> hold(lock);
        if (taken < handed && idleWorkers > 0) wake.notify_all();
        heldWanted = most;
        released.wait(hold, [&] { return holding() <= most; });
        heldWanted = kNoneWanted;
    }

    void stop() {
        if (workers.empty()) return;
        {
            std::lock_guard<std::mutex> hold(lock);
            stopping = true;
        }
        wake.notify_all();
        for (std::thread& worker : workers) worker.join();
        workers.clear();
        stopping = false;
    }

private:
    static constexpr std::size_t kRun = 8;
    static constexpr std::size_t kNoneWanted = SIZE_MAX;
    static constexpr std::size_t kFewLeft = kMostErasesInFlight / 4;

    // Under the lock.
    bool awaitedIsDue() const { return awaited->done && handed - taken <= kFewLeft; }

    // Under the lock.
    bool startWorkers() {
        if (!workers.empty()) return true;
        return startWorkerThreads(workers, std::min(workerCount(), kMostEraseWorkers), [this] { run(); }) > 0;
    }

    // Every job handed over is unlinked, even while stopping: the program waits for each.
    void run() {
        std::unique_lock<std::mutex> hold(lock);
        while (true) {
            ++idleWorkers;
            wake.wait(hold, [&] { return stopping || taken < handed; });
            --idleWorkers;
            while (taken < handed) {
                EraseJob* job = &jobNumber(toDo[taken++ % kMostErasesInFlight]);
                hold.unlock();
                int error = unlinkat(job->directoryFd, job->found.hostName.c_str(), 0) == 0 ? 0 : errno;
                close(job->directoryFd);
                hold.lock();
                job->error = error;
                job->done = true;
                held.store(held.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
                if (awaited != nullptr && awaitedIsDue()) finished.notify_one();
                if (heldWanted != kNoneWanted && holding() <= heldWanted) released.notify_one();
            }
            if (stopping) break;
        }
    }

    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable finished;
    std::condition_variable released;
    // The numbers of the jobs handed over, in a ring: the handed-th is the next to come, the
    // taken-th the next a worker takes. Jobs the lookup refused are never handed over.
    std::size_t toDo[kMostErasesInFlight] = {};
    std::size_t handed = 0;
    std::size_t taken = 0;
    std::size_t idleWorkers = 0;
    const EraseJob* awaited = nullptr;  // the job the program waits for
    std::size_t heldWanted = kNoneWanted;  // what the program waits for holding() to come down to
    // Changed under the lock; read without it on the program's thread, which alone adds to it.
    std::atomic<std::size_t> held{0};
    bool stopping = false;
    std::vector<std::thread> workers;  // the program's thread alone starts and stops them
};

EraseWorkers eraseWorkers;

// How many directory descriptors the workers may hold at once: a share of the process's limit,
// taken as a batch begins, and lowered for the rest of the run once the descriptors ran out all
// the same (others hold theirs too). At least one.
std::size_t limitShare = kMostErasesInFlight;
std::size_t loweredBound = kMostErasesInFlight;

std::size_t descriptorBound() { return std::max<std::size_t>(1, std::min(limitShare, loweredBound)); }

}  // namespace

// Short of descriptors, as the scan is: the files in flight hold one each until their unlink is
// done, so they finish first, the lookup is made once more, and the batch goes on with fewer in
// flight. Only a file that still cannot be looked up then says so (too many open files).
bool startErase(std::string_view path, std::string* hostPath) {
    if (started - oldest >= kMostErasesInFlight) return false;
    if (started == oldest) limitShare = descriptorShare(4, kMostErasesInFlight);
    eraseWorkers.waitUntilHolding(descriptorBound() - 1);
    const std::size_t n = started;
    EraseJob& job = jobNumber(n);
    job.reachedUnlink = false;
    job.handedOver = false;
    job.lookupReason = {};
    job.directoryFd = -1;
    job.names = nullptr;
    job.error = 0;
    job.done = false;
    clearRefusal();
    std::optional<OpenedDirectory> lookup;
    OpenedDirectory* directory = &lookup.emplace();
    std::string_view last;
    job.lookupCode = locateEntry(path, *directory, last, job.found);
    if (job.lookupCode == kTooManyOpenFiles && eraseWorkers.holding() > 0) {
        loweredBound = std::max<std::size_t>(1, eraseWorkers.holding() / 2);
        eraseWorkers.waitUntilHolding(0);
        directory = &lookup.emplace();
        job.lookupCode = locateEntry(path, *directory, last, job.found);
    }
    if (hostPath != nullptr) {
        hostPathIn(path, *directory, last, job.lookupCode == kDosOk ? &job.found : nullptr, *hostPath);
    }
    if (job.lookupCode == kDosOk && job.found.kind == EntryKind::directory) {
        job.lookupCode = kAccessDenied;
        job.lookupReason = "a directory";
    }
    ++started;
    if (job.lookupCode != kDosOk) {
        job.done = true;
        return true;
    }
    // Without AT_REMOVEDIR the host refuses a directory even if one has taken the name since,
    // and it never removes a mount point of this process's namespace (EBUSY).
    job.reachedUnlink = true;
    job.names = directory->names;
    int fd = directory->handOver();  // the walk's own, or a duplicate of a kept one
    job.directoryFd = fd;
    job.handedOver = fd >= 0 && eraseWorkers.hand(n);
    if (!job.handedOver) {
        // No descriptor or no worker to be had: the unlink is done here.
        int at = fd >= 0 ? fd : directory->fd;
        job.error = unlinkat(at, job.found.hostName.c_str(), 0) == 0 ? 0 : errno;
        if (fd >= 0) close(fd);
        job.done = true;
    }
    return true;
}

std::int16_t finishErase() {
    if (oldest == started) return kFileNotFound;
    EraseJob& job = jobNumber(oldest);
    if (job.handedOver) eraseWorkers.waitFor(job);
    ++oldest;
    clearRefusal();
    if (!job.reachedUnlink) {
        return job.lookupReason.empty() ? job.lookupCode : refuseBecause(job.lookupCode, job.lookupReason);
    }
    if (job.error == 0 || job.error == ENOENT) forgetEntry(*job.names, job.found);
    return job.error == 0 ? std::int16_t{kDosOk} : refuseForErrno(job.error);
}

std::size_t erasesInFlight() { return started - oldest; }

void stopEraseWorkers() {
    while (oldest != started) finishErase();
    eraseWorkers.stop();
    loweredBound = kMostErasesInFlight;
}

}  // namespace zelkor::platform
