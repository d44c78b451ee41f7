// The batch erase (disk.h): files looked up on the program's thread, unlinked by workers, finished
// in the order they were started.
#include "platform/disk/erase_batch.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/disk/disk.h"
#include "platform/disk/disk_paths.h"
#include "platform/disk/host_paths.h"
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

    // Hands job number n (the newest) to the workers; false when there are none to be had. An
    // idle worker is woken once a run of jobs waits, not for each, so that a quick lookup is
    // not held up by wake-ups; the program wakes them all before it waits.
    bool hand(std::size_t n) {
        std::unique_lock<std::mutex> hold(lock);
        if (!startWorkers()) return false;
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
                if (awaited != nullptr && awaitedIsDue()) finished.notify_one();
            }
            if (stopping) break;
        }
    }

    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable finished;
    // The numbers of the jobs handed over, in a ring: the handed-th is the next to come, the
    // taken-th the next a worker takes. Jobs the lookup refused are never handed over.
    std::size_t toDo[kMostErasesInFlight] = {};
    std::size_t handed = 0;
    std::size_t taken = 0;
    std::size_t idleWorkers = 0;
    const EraseJob* awaited = nullptr;  // the job the program waits for
    bool stopping = false;
    std::vector<std::thread> workers;  // the program's thread alone starts and stops them
};

EraseWorkers eraseWorkers;

}  // namespace

bool startErase(std::string_view path, std::string* hostPath) {
    if (started - oldest >= kMostErasesInFlight) return false;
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
    OpenedDirectory directory;
    std::string_view last;
    job.lookupCode = locateEntry(path, directory, last, job.found);
    if (hostPath != nullptr) hostPathIn(directory, last, job.lookupCode == kDosOk ? &job.found : nullptr, *hostPath);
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
    job.names = directory.names;
    int fd = directory.handOver();  // the walk's own, or a duplicate of a kept one
    job.directoryFd = fd;
    job.handedOver = fd >= 0 && eraseWorkers.hand(n);
    if (!job.handedOver) {
        // No descriptor or no worker to be had: the unlink is done here.
        int at = fd >= 0 ? fd : directory.fd;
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
}

}  // namespace zelkor::platform
