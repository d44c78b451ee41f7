// The batch erase (disk.h): files looked up on the program's thread, unlinked by workers, finished
// in the order they were started.
#include "platform/disk/erase_batch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/disk/disk.h"
#include "platform/disk/disk_paths.h"
#include "platform/disk/refusals.h"
#include "platform/disk/worker_threads.h"

namespace zelkor::platform {

namespace {

struct EraseJob {
    // Set when it is started, on the program's thread.
    bool reachedUnlink = false;
    std::int16_t lookupCode = kDosOk;  // the answer of a lookup that reached no unlink
    std::string_view lookupReason;     // and its refusal's reason, if the lookup gave one
    int directoryFd = -1;              // the worker's own descriptor of the directory
    DirectoryNames* names = nullptr;   // the directory's, to forget the entry once erased
    FoundEntry found;
    // Set by the worker (or by the program when there is none), read once done.
    int error = 0;  // of the unlink; 0 when it erased the name
    bool done = false;
};

class EraseWorkers {
public:
    ~EraseWorkers() { stop(); }

    // Hands the job to a worker; false when there is none to be had.
    bool hand(EraseJob* job) {
        std::unique_lock<std::mutex> hold(lock);
        if (!startWorkers()) return false;
        toDo.push_back(job);
        bool someoneIdle = idleWorkers > 0;
        hold.unlock();
        if (someoneIdle) wake.notify_one();
        return true;
    }

    void waitFor(const EraseJob& job) {
        std::unique_lock<std::mutex> hold(lock);
        ++waiting;
        finished.wait(hold, [&] { return job.done; });
        --waiting;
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
    // Under the lock.
    bool startWorkers() {
        if (!workers.empty()) return true;
        for (unsigned i = 0; i < workerCount(); ++i) {
            try {
                workers.emplace_back([this] { run(); });
            } catch (const std::system_error&) {
                break;
            }
        }
        return !workers.empty();
    }

    // Every job handed over is unlinked, even while stopping: the program waits for each.
    void run() {
        WorkerSignals signals;
        std::unique_lock<std::mutex> hold(lock);
        while (true) {
            ++idleWorkers;
            wake.wait(hold, [&] { return stopping || !toDo.empty(); });
            --idleWorkers;
            if (toDo.empty()) break;
            EraseJob* job = toDo.front();
            toDo.pop_front();
            hold.unlock();
            int error = unlinkat(job->directoryFd, job->found.hostName.c_str(), 0) == 0 ? 0 : errno;
            close(job->directoryFd);
            hold.lock();
            job->error = error;
            job->done = true;
            if (waiting > 0) finished.notify_all();
        }
    }

    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable finished;
    std::deque<EraseJob*> toDo;
    std::size_t idleWorkers = 0;
    std::size_t waiting = 0;
    bool stopping = false;
    std::vector<std::thread> workers;  // the program's thread alone starts and stops them
};

EraseWorkers eraseWorkers;
std::deque<std::unique_ptr<EraseJob>> inFlight;  // in the order started

// A descriptor of the directory for the worker: the walk's own, or a duplicate of a kept one.
int workerDescriptor(OpenedDirectory& directory) {
    if (directory.owned) {
        int fd = directory.fd;
        directory.owned = false;
        directory.fd = -1;
        return fd;
    }
    return fcntl(directory.fd, F_DUPFD_CLOEXEC, 0);
}

}  // namespace

bool startErase(std::string_view path) {
    if (inFlight.size() >= kMostErasesInFlight) return false;
    auto job = std::make_unique<EraseJob>();
    clearRefusal();
    OpenedDirectory directory;
    std::string_view last;
    job->lookupCode = locateEntry(path, directory, last, job->found);
    if (job->lookupCode == kDosOk && job->found.kind == EntryKind::directory) {
        job->lookupCode = kAccessDenied;
        job->lookupReason = "a directory";
    }
    if (job->lookupCode != kDosOk) {
        job->done = true;
    } else {
        // Without AT_REMOVEDIR the host refuses a directory even if one has taken the name
        // since, and it never removes a mount point of this process's namespace (EBUSY).
        job->reachedUnlink = true;
        job->names = directory.names;
        int fd = workerDescriptor(directory);
        job->directoryFd = fd;
        if (fd < 0 || !eraseWorkers.hand(job.get())) {
            // No descriptor or no worker to be had: the unlink is done here.
            int at = fd >= 0 ? fd : directory.fd;
            job->error = unlinkat(at, job->found.hostName.c_str(), 0) == 0 ? 0 : errno;
            if (fd >= 0) close(fd);
            job->done = true;
        }
    }
    inFlight.push_back(std::move(job));
    return true;
}

std::int16_t finishErase() {
    if (inFlight.empty()) return kFileNotFound;
    std::unique_ptr<EraseJob> job = std::move(inFlight.front());
    inFlight.pop_front();
    if (!job->done) eraseWorkers.waitFor(*job);
    clearRefusal();
    if (!job->reachedUnlink) {
        return job->lookupReason.empty() ? job->lookupCode : refuseBecause(job->lookupCode, job->lookupReason);
    }
    if (job->error == 0 || job->error == ENOENT) forgetEntry(*job->names, job->found);
    return job->error == 0 ? std::int16_t{kDosOk} : refuseForErrno(job->error);
}

std::size_t erasesInFlight() { return inFlight.size(); }

void stopEraseWorkers() {
    while (!inFlight.empty()) finishErase();
    eraseWorkers.stop();
}

}  // namespace zelkor::platform
