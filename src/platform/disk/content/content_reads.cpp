#include "platform/disk/content/content_reads.h"

#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/disk/content/content_check.h"
#include "platform/disk/content/content_files.h"
#include "platform/disk/worker_threads.h"

namespace zelkor::platform {

namespace {

std::uint64_t xxh3(const void* bytes, std::size_t length) { return XXH3_64bits(bytes, length); }

// Set by tests on the program's thread between checks, read by the workers.
std::atomic<ContentHash> hashInUse{&xxh3};
std::atomic<SegmentReadHook> readHook{nullptr};

std::atomic<std::uint64_t> bytesRead{0};

// Reads length bytes at offset whole; false when a read fails or the file ends before them.
bool readSegment(int fd, std::uint64_t offset, std::uint64_t length, unsigned char* into) {
    while (length > 0) {
        ssize_t n = pread(fd, into, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytesRead.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_relaxed);
        into += n;
        offset += static_cast<std::uint64_t>(n);
        length -= static_cast<std::uint64_t>(n);
    }
    if (SegmentReadHook hook = readHook.load()) hook(fd);
    return true;
}

// A worker's room for the two segments of a comparison.
struct SegmentBuffers {
    std::unique_ptr<unsigned char[]> first{new unsigned char[kSegmentBytes]};
    std::unique_ptr<unsigned char[]> other{new unsigned char[kSegmentBytes]};
};

SegmentOutcome perform(const SegmentRead& read, SegmentBuffers& buffers) {
    SegmentOutcome outcome;
    outcome.read = read;
    if (read.kind == SegmentRead::Kind::open) {
        outcome.openCode = openFoundFile(read.fd, read.hostName, *read.drive, outcome.openedFd, outcome.identity);
        return outcome;
    }
    if (read.kind == SegmentRead::Kind::hash) {
        outcome.segmentsRead = true;
        outcome.firstFailed = !readSegment(read.fd, read.offset, read.length, buffers.first.get());
        if (!outcome.firstFailed) outcome.hash = blockHash(buffers.first.get(), read.length);
        outcome.firstAsked = !outcome.firstFailed && identityNow(read.fd, outcome.identity);
        return outcome;
    }
    outcome.equal = true;
    if (read.settled != nullptr && read.settled->load(std::memory_order_relaxed)) return outcome;
    outcome.segmentsRead = true;
    outcome.firstFailed = !readSegment(read.fd, read.offset, read.length, buffers.first.get());
    outcome.otherFailed = !readSegment(read.otherFd, read.offset, read.length, buffers.other.get());
    outcome.equal = !outcome.firstFailed && !outcome.otherFailed &&
                    std::memcmp(buffers.first.get(), buffers.other.get(), read.length) == 0;
    outcome.firstAsked = !outcome.firstFailed && identityNow(read.fd, outcome.identity);
    outcome.otherAsked = !outcome.otherFailed && identityNow(read.otherFd, outcome.otherIdentity);
    return outcome;
}

}  // namespace

void forgetRead(const SegmentRead& read) {
    if (read.kind == SegmentRead::Kind::open && read.fd >= 0) close(read.fd);
}

namespace {

// The reads queued and the outcomes not yet taken; the workers and the program hand them over
// under one lock.
class SegmentReaders {
public:
    ~SegmentReaders() { stop(); }

    void start() {
        stop();
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = false;
        startWorkerThreads(workers_, workerCount(), [this] { run(); });
    }

    void stop() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stopping_ = true;
        }
        work_.notify_all();
        for (std::thread& worker : workers_) worker.join();
        workers_.clear();
        std::lock_guard<std::mutex> hold(lock_);
        for (const SegmentRead& read : queued_) forgetRead(read);
        for (const SegmentOutcome& outcome : done_) {
            if (outcome.openedFd >= 0) close(outcome.openedFd);
        }
        for (int fd : closing_) close(fd);
        queued_.clear();
        done_.clear();
        closing_.clear();
        out_ = 0;
    }

    void closeLater(int fd) {
        std::unique_lock<std::mutex> hold(lock_);
        if (workers_.empty()) {
            hold.unlock();
            close(fd);
            return;
        }
        closing_.push_back(fd);
        // A worker at work closes them as it finishes its read; an idle one is woken for a run.
        const bool wake = closing_.size() >= kClosesPerWake && idle_ == workers_.size();
        hold.unlock();
        if (wake) work_.notify_one();
    }

    bool closeNow() {
        std::vector<int> fds;
        {
            std::lock_guard<std::mutex> hold(lock_);
            fds.swap(closing_);
        }
        for (int fd : fds) close(fd);
        return !fds.empty();
    }

    void queue(const std::vector<SegmentRead>& reads) {
        if (reads.empty()) return;
        std::unique_lock<std::mutex> hold(lock_);
        out_ += reads.size();
        if (workers_.empty()) {
            // No worker to be had: the program reads them itself.
            hold.unlock();
            if (!ownBuffers_) ownBuffers_ = std::make_unique<SegmentBuffers>();
            std::vector<SegmentOutcome> outcomes;
            for (const SegmentRead& read : reads) outcomes.push_back(perform(read, *ownBuffers_));
            hold.lock();
            done_.insert(done_.end(), outcomes.begin(), outcomes.end());
            return;
        }
        queued_.insert(queued_.end(), reads.begin(), reads.end());
        // Workers at work take what is queued as they finish: only as many idle ones are woken as
        // the queue has runs of reads for beyond them, one at least when none is at work.
        const std::size_t busy = workers_.size() - idle_;
        const std::size_t wanted = (queued_.size() + kReadsPerWorker - 1) / kReadsPerWorker;
        const std::size_t wake = std::min(idle_, wanted > busy ? wanted - busy : (busy == 0 ? 1 : 0));
        hold.unlock();
        for (std::size_t i = 0; i < wake; ++i) work_.notify_one();
    }

    void take(std::vector<SegmentOutcome>& outcomes, int waitMs) {
        std::unique_lock<std::mutex> hold(lock_);
        if (done_.empty() && out_ > 0) {
            ready_.wait_for(hold, std::chrono::milliseconds(waitMs), [this] { return !done_.empty(); });
        }
        out_ -= done_.size();
        outcomes.insert(outcomes.end(), done_.begin(), done_.end());
        done_.clear();
    }

    std::size_t out() {
        std::lock_guard<std::mutex> hold(lock_);
        return out_;
    }

private:
    static constexpr std::size_t kReadsPerWorker = 4;
    static constexpr std::size_t kClosesPerWake = 32;

    // Closes what was handed over to be closed, outside the lock.
    void closeHandedOver(std::unique_lock<std::mutex>& hold) {
        if (closing_.empty()) return;
        std::vector<int> fds;
        fds.swap(closing_);
        hold.unlock();
        for (int fd : fds) close(fd);
        hold.lock();
    }

    void run() {
        SegmentBuffers buffers;
        std::unique_lock<std::mutex> hold(lock_);
        while (true) {
            closeHandedOver(hold);
            ++idle_;
            work_.wait(hold, [this] { return stopping_ || !queued_.empty() || closing_.size() >= kClosesPerWake; });
            --idle_;
            if (stopping_) return;
            if (queued_.empty()) continue;  // woken to close
            SegmentRead read = queued_.front();
            queued_.pop_front();
            hold.unlock();
            SegmentOutcome outcome = perform(read, buffers);
            hold.lock();
            bool wasEmpty = done_.empty();
            done_.push_back(outcome);
            if (wasEmpty) ready_.notify_one();
        }
    }

    std::mutex lock_;
    std::condition_variable work_;
    std::condition_variable ready_;
    std::deque<SegmentRead> queued_;
    std::vector<SegmentOutcome> done_;
    std::vector<int> closing_;  // descriptors handed over to be closed, no read naming them
    std::size_t out_ = 0;   // queued and not taken back
    std::size_t idle_ = 0;  // workers waiting for a read
    bool stopping_ = false;
    std::vector<std::thread> workers_;  // the program's thread alone starts and stops them
    std::unique_ptr<SegmentBuffers> ownBuffers_;
};

SegmentReaders readers;

}  // namespace

void startSegmentReaders() {
    bytesRead.store(0);
    readers.start();
}

void stopSegmentReaders() { readers.stop(); }

void queueSegmentReads(const std::vector<SegmentRead>& reads) { readers.queue(reads); }

void takeSegmentOutcomes(std::vector<SegmentOutcome>& outcomes, int waitMs) { readers.take(outcomes, waitMs); }

void closeOnWorker(int fd) { readers.closeLater(fd); }

bool closeHandedOverNow() { return readers.closeNow(); }

std::size_t segmentReadsOut() { return readers.out(); }

std::uint64_t segmentBytesRead() { return bytesRead.load(); }

std::uint64_t blockHash(const void* bytes, std::size_t length) { return hashInUse.load()(bytes, length); }

void setContentHash(ContentHash hash) { hashInUse.store(hash != nullptr ? hash : &xxh3); }

void setSegmentReadHook(SegmentReadHook hook) { readHook.store(hook); }

}  // namespace zelkor::platform
