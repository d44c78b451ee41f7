// The batch erase (disk.h): files looked up on the program's thread, wiped (in secure mode) and
// unlinked by workers, finished in the order they were started.
#include "platform/disk/erase_batch.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/disk/disk.h"
#include "platform/disk/disk_paths.h"
#include "platform/disk/file_writing.h"
#include "platform/disk/host_paths.h"
#include "platform/disk/listing/descriptors.h"
#include "platform/disk/record_file.h"
#include "platform/disk/refusals.h"
#include "platform/disk/worker_threads.h"

namespace zelkor::platform {

namespace {

struct EraseJob {
    // Set when it is started, on the program's thread.
    bool reachedUnlink = false;
    bool handedOver = false;           // to a worker, which sets done under the workers' lock
    std::int16_t lookupCode = kDosOk;  // the answer of a lookup (or a wipe's open) that reached no unlink
    std::string lookupReason;          // and its refusal's reason, if the lookup gave one
    int directoryFd = -1;              // the worker's own descriptor of the directory
    DirectoryNames* names = nullptr;   // the directory's, to forget the entry once erased
    FoundEntry found;
    // A wipe: notAsked, or what is known of it at the start (notOverwritten, failed), or wiped
    // while its file is open for the worker to overwrite.
    WipeDone wipe = WipeDone::notAsked;
    RecordFile file;
    std::uint64_t wipeBytes = 0;  // the records that cover the file
    // Set by the worker (or by the program when there is none), read once done.
    int writeError = 0;           // the wipe's write that failed
    CloseFailure closeFailure;    // the wipe's sync, cut, mode or close that failed
    int error = 0;  // of the unlink; 0 when it erased the name
    bool done = false;
};

// The files in flight, in the order started: a ring whose jobs (and their names' storage) are
// used again and again.
EraseJob jobs[kMostErasesInFlight];
std::size_t oldest = 0;  // the number of the oldest job in flight; job n lies at n % the bound
std::size_t started = 0;

EraseJob& jobNumber(std::size_t n) { return jobs[n % kMostErasesInFlight]; }

// The wipe's records back to back, so that a worker writes a file in a few large writes; read by
// the workers, made afresh only while no wipe is in flight.
constexpr std::size_t kRecordsInRun = 128;
std::vector<std::uint8_t> recordRun;

// Wipes the job's file, if it is to be, then unlinks its name from the directory open at
// directoryFd unless the wipe failed. No state but the job's and the file's own is touched: the
// workers run it.
void carryOut(EraseJob& job, int directoryFd) {
    if (job.wipe == WipeDone::wiped) {
        job.writeError = writeRecordRun(job.file, recordRun.data(), recordRun.size(), job.wipeBytes);
        job.closeFailure = closeRecords(job.file);
        const bool covered = job.file.written >= job.file.oldLength;
        if (!covered || job.closeFailure.error != 0) job.wipe = WipeDone::failed;
    }
    // Without AT_REMOVEDIR the host refuses a directory even if one has taken the name since,
    // and it never removes a mount point of this process's namespace (EBUSY).
    if (job.wipe != WipeDone::failed) {
        job.error = unlinkat(directoryFd, job.found.hostName.c_str(), 0) == 0 ? 0 : errno;
    }
}

// The host's unlinks in one file system wait for each other beyond a few at a time (its
// journal), so more erase workers than this only add to the waiting. A wipe waits for its sync,
// which the host makes in one go for as many files as ask at once: wipes have more.
constexpr unsigned kMostEraseWorkers = 6;
constexpr unsigned kMostWipeWorkers = 32;

// The workers and what the program hands them. Invariants, under the lock:
//   - taken <= handed <= taken + kMostErasesInFlight: the jobs handed and not taken are in toDo;
//     every job handed is a file started and not finished;
//   - held counts the descriptors of the jobs handed and not done (the directory's, and a wiped
//     file's), unwritten the records of the wipes handed and not done;
//   - a job is set done once, under the lock, and no worker touches it after that;
//   - awaited is set only while the program waits in waitFor, progressWanted while it waits in
//     waitUntil; waking counts the workers woken that are not up yet (at most one from each
//     wakeFor).
class EraseWorkers {
public:
    ~EraseWorkers() { stop(); }

    // Hands job number n (the newest), with its descriptors, to the workers; false when there
    // are none to be had. A worker is woken once a run of erases waits (or a wipe, each of which
    // is long work), and only when none is on its way already: each worker wakes the next one
    // while the run lasts, so that a quick lookup is not held up by wake-ups. The program wakes
    // them all before it waits.
    bool hand(std::size_t n, std::size_t descriptors, std::uint64_t wipeBytes) {
        std::unique_lock<HandOverLock> hold(lock);
        if (!startWorkers(wipeBytes > 0)) return false;
        held.store(held.load(std::memory_order_relaxed) + descriptors, std::memory_order_relaxed);
        unwritten.store(unwritten.load(std::memory_order_relaxed) + wipeBytes, std::memory_order_relaxed);
        toDo[handed++ % kMostErasesInFlight] = n;
        bool wakeOne = wakeFor(wipeBytes > 0 ? 1 : kRun);
        hold.unlock();
        if (wakeOne) wake.notifyOne();
        return true;
    }

    // Waits for the job, and then for the workers to be close to running out of jobs, so that
    // the program finishes and starts files in runs rather than waking up for each.
    void waitFor(const EraseJob& job) {
        std::unique_lock<HandOverLock> hold(lock);
        if (job.done) return;  // read here, under the lock that its worker set it under
        if (taken < handed && idleWorkers > 0) wake.notifyAll();
        awaited = &job;
        finished.wait(hold, [&] { return awaitedIsDue(); });
        awaited = nullptr;
    }

    // The descriptors handed over whose job is not done yet (a directory's for each job, and a
    // file's for each wipe).
    std::size_t holding() const { return held.load(std::memory_order_acquire); }

    // Waits until the workers hold no more than most of those descriptors.
    void waitUntilHolding(std::size_t most) {
        waitUntil([&] { return holding() <= most; });
    }

    // Waits until a wipe of bytes may be handed over: the records not written yet and these stay
    // within kMostUnwrittenWipe, or none are left unwritten.
    void waitForRoomToWipe(std::uint64_t bytes) {
        auto roomFor = [&] {
            const std::uint64_t left = unwritten.load(std::memory_order_acquire);
            return left == 0 || left + bytes <= kMostUnwrittenWipe;
        };
        waitUntil(roomFor);
    }

    void stop() {
        if (workers.empty()) return;
        {
            std::lock_guard<HandOverLock> hold(lock);
            stopping = true;
        }
        wake.notifyAll();
        for (std::thread& worker : workers) worker.join();
        workers.clear();
        startedForWipes = false;
        stopping = false;
    }

private:
    static constexpr std::size_t kRun = 8;
    static constexpr std::size_t kFewLeft = kMostErasesInFlight / 4;

    // Under the lock.
    bool awaitedIsDue() const { return awaited->done && handed - taken <= kFewLeft; }

    // Under the lock: whether to wake an idle worker for a backlog of at least run jobs, when no
    // worker is on its way already.
    bool wakeFor(std::size_t run) {
        if (idleWorkers == 0 || waking > 0 || handed - taken < run) return false;
        ++waking;
        return true;
    }

    // Under the lock. The workers are started with the first erase, and more of them with the
    // first wipe.
    bool startWorkers(bool wiping) {
        if (wiping ? startedForWipes : !workers.empty()) return !workers.empty();
        const std::size_t wanted = wiping ? kMostWipeWorkers : std::min(workerCount(), kMostEraseWorkers);
        if (workers.size() < wanted) startWorkerThreads(workers, wanted - workers.size(), [this] { run(); });
        startedForWipes = startedForWipes || wiping;
        return !workers.empty();
    }

    // Waits until ready() holds; only the workers' progress can make it hold. Changes come under
    // the lock, and every job done notifies the program while it waits.
    template <typename Ready>
    void waitUntil(Ready ready) {
        if (ready()) return;  // only the program's thread adds to what is awaited
        std::unique_lock<HandOverLock> hold(lock);
        if (taken < handed && idleWorkers > 0) wake.notifyAll();
        progressWanted = true;
        progress.wait(hold, ready);
        progressWanted = false;
    }

    // Every job handed over is carried out, even while stopping: the program waits for each.
    void run() {
        std::unique_lock<HandOverLock> hold(lock);
        while (true) {
            ++idleWorkers;
            wake.wait(hold, [&] { return stopping || taken < handed; });
            --idleWorkers;
            if (waking > 0) --waking;
            while (taken < handed) {
                EraseJob* job = &jobNumber(toDo[taken++ % kMostErasesInFlight]);
                const bool wiping = job->wipe == WipeDone::wiped;
                const bool wakeNext = wakeFor(wiping ? 1 : kRun);
                hold.unlock();
                if (wakeNext) wake.notifyOne();
                const std::size_t descriptors = wiping ? 2 : 1;
                const std::uint64_t wipeBytes = wiping ? job->wipeBytes : 0;
                carryOut(*job, job->directoryFd);
                close(job->directoryFd);
                hold.lock();
                job->done = true;
                // Released: what the job read (the record run) comes before what the program does
                // once it sees the job gone from these.
                held.store(held.load(std::memory_order_relaxed) - descriptors, std::memory_order_release);
                unwritten.store(unwritten.load(std::memory_order_relaxed) - wipeBytes, std::memory_order_release);
                if (awaited != nullptr && awaitedIsDue()) finished.notifyOne();
                if (progressWanted) progress.notifyOne();
            }
            if (stopping) break;
        }
    }

    HandOverLock lock;
    HandOverSignal wake;
    HandOverSignal finished;
    HandOverSignal progress;
    // The numbers of the jobs handed over, in a ring: the handed-th is the next to come, the
    // taken-th the next a worker takes. Jobs that reach no unlink are never handed over.
    std::size_t toDo[kMostErasesInFlight] = {};
    std::size_t handed = 0;
    std::size_t taken = 0;
    std::size_t idleWorkers = 0;
    std::size_t waking = 0;                // idle workers woken and not yet up
    const EraseJob* awaited = nullptr;     // the job the program waits for
    bool progressWanted = false;           // the program waits in waitUntil
    // Changed under the lock; read without it on the program's thread, which alone adds to them.
    std::atomic<std::size_t> held{0};
    std::atomic<std::uint64_t> unwritten{0};
    bool stopping = false;
    std::vector<std::thread> workers;  // the program's thread alone starts and stops them
    bool startedForWipes = false;
};

EraseWorkers eraseWorkers;

// How many descriptors the workers may hold at once: a share of the process's limit, taken as a
// batch begins, and lowered for the rest of the run once the descriptors ran out all the same
// (others hold theirs too). At least one.
std::size_t limitShare = kMostErasesInFlight;
std::size_t loweredBound = kMostErasesInFlight;

std::size_t descriptorBound() { return std::max<std::size_t>(1, std::min(limitShare, loweredBound)); }

// Short of descriptors all the same: the bound is lowered, and the files in flight finish, so
// that the call is made once more with every descriptor they held given back.
template <typename Call>
std::int16_t givingDescriptorsBack(Call call) {
    std::int16_t code = call();
    if (code != kTooManyOpenFiles || eraseWorkers.holding() == 0) return code;
    loweredBound = std::max<std::size_t>(1, eraseWorkers.holding() / 2);
    eraseWorkers.waitUntilHolding(0);
    return call();
}

// The run of records every wipe writes, made from the record given.
void useRecord(const WipeRecords& records) {
    const std::size_t size = records.recordSize;
    if (recordRun.size() == size * kRecordsInRun && std::memcmp(recordRun.data(), records.record, size) == 0) return;
    eraseWorkers.waitUntilHolding(0);  // no worker reads the run any more
    recordRun.resize(size * kRecordsInRun);
    for (std::size_t i = 0; i < kRecordsInRun; ++i) std::memcpy(recordRun.data() + i * size, records.record, size);
}

// The bytes of records that cover a file of length bytes.
std::uint64_t wipeBytesFor(const WipeRecords& records, std::uint64_t length) {
    return records.recordsFor(length) * records.recordSize;
}

// The wipe's part of the start, once the file is found: opens the file for the worker, once the
// wipes in flight leave room for its records (its length asked first, then taken from the file as
// opened). A name that is no file of its own (a link, a file of several names) is erased unwiped;
// a file that cannot be opened for writing is not erased at all (lookupCode and its reason then
// tell why).
void openToWipe(EraseJob& job, OpenedDirectory& directory, const WipeRecords& records) {
    struct statx sx {};
    if (entryOnDrive(directory, job.found, sx) == kDosOk) {
        eraseWorkers.waitForRoomToWipe(wipeBytesFor(records, sx.stx_size));
    }
    std::int16_t code = givingDescriptorsBack([&] {
        clearRefusal();
        return openRecordFile(directory, job.found, records.recordSize, job.file);
    });
    if (code == kDosOk) {
        job.wipe = WipeDone::wiped;
        job.wipeBytes = wipeBytesFor(records, static_cast<std::uint64_t>(job.file.oldLength));
        eraseWorkers.waitForRoomToWipe(job.wipeBytes);  // the file may have grown since
    } else if (code == kAccessDenied || code == kFileNotFound || code == kPathNotFound) {
        job.wipe = WipeDone::notOverwritten;
    } else {
        job.wipe = WipeDone::failed;
        job.lookupCode = code;
        job.lookupReason.assign(failureReason(code));
    }
}

}  // namespace

// Short of descriptors, as the scan is: the files in flight hold theirs until their job is done,
// so they finish first, the lookup is made once more, and the batch goes on with fewer in
// flight. Only a file that still cannot be looked up then says so (too many open files).
bool startErase(std::string_view path, std::string* hostPath, const WipeRecords* wipe) {
    if (started - oldest >= kMostErasesInFlight) return false;
    if (started == oldest) limitShare = descriptorShare(4, kMostErasesInFlight);
    if (wipe != nullptr) useRecord(*wipe);
    const std::size_t needs = wipe != nullptr ? 2 : 1;
    eraseWorkers.waitUntilHolding(std::max(descriptorBound(), needs) - needs);
    const std::size_t n = started;
    EraseJob& job = jobNumber(n);
    job.reachedUnlink = false;
    job.handedOver = false;
    job.lookupReason.clear();
    job.directoryFd = -1;
    job.names = nullptr;
    job.wipe = wipe != nullptr ? WipeDone::notOverwritten : WipeDone::notAsked;
    job.wipeBytes = 0;
    job.writeError = 0;
    job.closeFailure = {};
    job.error = 0;
    job.done = false;
    clearRefusal();
    std::optional<OpenedDirectory> lookup;
    OpenedDirectory* directory = nullptr;
    std::string_view last;
    job.lookupCode = givingDescriptorsBack([&] {
        directory = &lookup.emplace();
        return locateEntry(path, *directory, last, job.found);
    });
    if (hostPath != nullptr) {
        hostPathIn(path, *directory, last, job.lookupCode == kDosOk ? &job.found : nullptr, *hostPath);
    }
    if (job.lookupCode == kDosOk && job.found.kind == EntryKind::directory) {
        job.lookupCode = kAccessDenied;
        job.lookupReason = "a directory";
    }
    ++started;
    if (job.lookupCode == kDosOk && wipe != nullptr) openToWipe(job, *directory, *wipe);
    if (job.lookupCode != kDosOk) {
        job.done = true;
        return true;
    }
    job.reachedUnlink = true;
    job.names = directory->names;
    int fd = directory->handOver();  // the walk's own, or a duplicate of a kept one
    job.directoryFd = fd;
    job.handedOver = fd >= 0 && eraseWorkers.hand(n, job.wipe == WipeDone::wiped ? 2 : 1, job.wipeBytes);
    if (!job.handedOver) {
        // No descriptor or no worker to be had: the job is done here.
        carryOut(job, fd >= 0 ? fd : directory->fd);
        if (fd >= 0) close(fd);
        job.done = true;
    }
    return true;
}

std::int16_t finishErase(WipeDone* wipe) {
    if (oldest == started) return kFileNotFound;
    EraseJob& job = jobNumber(oldest);
    if (job.handedOver) eraseWorkers.waitFor(job);
    ++oldest;
    clearRefusal();
    if (wipe != nullptr) *wipe = job.wipe;
    if (!job.reachedUnlink) {
        return job.lookupReason.empty() ? job.lookupCode : refuseBecause(job.lookupCode, job.lookupReason);
    }
    if (job.wipe == WipeDone::failed) {
        // A wipe whose records fell short of the old end failed at its write; one that covered it
        // failed at its close.
        if (job.file.written < job.file.oldLength) return writeFailureCode(job.writeError);
        return closeFailureCode(job.closeFailure);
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
