#include "platform/disk/listing/readahead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "platform/disk/disk.h"
#include "platform/disk/listing/descriptors.h"

namespace zelkor::platform {

namespace {

// A few directories or a few MB ahead of the program, whichever comes first.
constexpr std::size_t kListingsAhead = 4;
constexpr std::size_t kBytesAhead = std::size_t{8} << 20;
// Queued directories are small records; parents held open cost descriptors, so few are held.
constexpr std::size_t kMostPending = 4096;
// A directory modified this shortly before it was read may be modified again within the same
// tick of the file system's clock, which its times would not show: such a listing is not used.
constexpr std::int64_t kSettledNanoseconds = 100'000'000;
constexpr std::size_t kSignalStackSize = 64 * 1024;

std::atomic<std::size_t> parentsHeld{0};
std::uint32_t listingsTaken = 0;

std::size_t mostParents() { return descriptorShare(16, 64); }

// A descriptor of a directory whose subdirectories are queued, held until the last of them is
// opened.
struct ParentDirectory {
    int fd;
    explicit ParentDirectory(int descriptor) : fd(descriptor) { ++parentsHeld; }
    ParentDirectory(const ParentDirectory&) = delete;
    ParentDirectory& operator=(const ParentDirectory&) = delete;
    ~ParentDirectory() {
        close(fd);
        --parentsHeld;
    }
};

enum class JobState : std::uint8_t { waiting, reading, done };

// One queued directory. What the queue holds is set when it is queued; what the worker finds
// is written by the worker alone while the job is reading and read by the program only once it
// is done (both under the lock's ordering).
struct Job {
    std::shared_ptr<ParentDirectory> parent;
    std::string hostName;
    DirectoryIdentity identity;
    DriveRoot root;  // its fd is not used
    JobState state = JobState::waiting;
    bool queued = true;  // still in the queue; counted ahead once done

    int fd = -1;  // the directory read, held so that its inode stays its own
    bool usable = false;
    statx_timestamp modified{}, changed{};
    DirectoryListing listing;
    NameRecords records;  // what naming the listing afresh taught
    std::vector<ShortCode> codes;
    std::size_t bytes = 0;

    Job() = default;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    ~Job() {
        if (fd >= 0) close(fd);
    }
};

bool sameTime(const statx_timestamp& a, const statx_timestamp& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool sameDrive(const DriveRoot& a, const DriveRoot& b) {
    return a.identity == b.identity && a.mountId == b.mountId && a.mountIdKnown == b.mountIdKnown;
}

// Opens and reads one queued directory, the same checks applied as when a path is walked.
void readJob(Job& job, char* buffer) {
    int fd = openat(job.parent->fd, job.hostName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    job.parent.reset();
    if (fd < 0) return;
    job.fd = fd;
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    std::int64_t nowBeforeLooking = std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
    struct statx sx {};
    unsigned int want = STATX_TYPE | STATX_INO | STATX_MNT_ID | STATX_MTIME | STATX_CTIME;
    if (statx(fd, "", AT_EMPTY_PATH, want, &sx) != 0 || !S_ISDIR(sx.stx_mode) || !onDriveFileSystem(job.root, sx)) {
        return;
    }
    if (DirectoryIdentity{makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino} != job.identity) return;
    if ((sx.stx_mask & (STATX_MTIME | STATX_CTIME)) != (STATX_MTIME | STATX_CTIME)) return;
    job.modified = sx.stx_mtime;
    job.changed = sx.stx_ctime;
    std::int64_t modified = std::int64_t{sx.stx_mtime.tv_sec} * 1'000'000'000 + sx.stx_mtime.tv_nsec;
    if (modified + kSettledNanoseconds > nowBeforeLooking) return;
    if (readHostEntries(fd, job.root, job.listing, buffer) != kDosOk) return;
    giveListingShortNames(job.listing, job.records, job.codes);
    job.bytes = job.listing.names.capacity() + job.listing.entries.capacity() * sizeof(ListedEntry) +
                job.listing.directories.capacity() * sizeof(ListedDirectory) +
                job.codes.capacity() * sizeof(ShortCode) + nameRecordBytes(job.records);
    job.usable = true;
}

// Whether every subdirectory of a listing read ahead is still what it was: a change to a
// subdirectory's mode or a mount on it leaves its parent's times as they were.
bool subdirectoriesUnchanged(int fd, const DriveRoot& root, const DirectoryListing& listing) {
    for (const ListedEntry& entry : listing.entries) {
        if (entry.kind != EntryKind::directory) continue;
        char name[256];
        std::memcpy(name, listing.names.data() + entry.nameOffset, entry.nameLength);
        name[entry.nameLength] = '\0';
        struct statx sx {};
        unsigned int want = STATX_TYPE | STATX_MODE | STATX_INO | STATX_MNT_ID;
        if (statx(fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, want, &sx) != 0 || !S_ISDIR(sx.stx_mode) ||
            !onDriveFileSystem(root, sx)) {
            return false;
        }
        std::uint8_t readOnly = (sx.stx_mode & S_IWUSR) == 0 ? 1 : 0;
        DirectoryIdentity identity{makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino};
        if (readOnly != entry.readOnly || identity != identityOf(listing, entry)) return false;
    }
    return true;
}

// The worker takes none of the signals meant for the program (the break, the end of a
// session): they go to the program's thread, whose handlers run on its own signal stack. A
// fault of the worker's own cannot be blocked; its handler runs on a stack the worker brings.
void shieldWorker(char* stack, std::size_t size) {
    sigset_t blocked;
    sigfillset(&blocked);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&blocked, fault);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    stack_t own{};
    own.ss_sp = stack;
    own.ss_size = size;
    sigaltstack(&own, nullptr);
}

void unshieldWorker() {
    stack_t none{};
    none.ss_flags = SS_DISABLE;
    sigaltstack(&none, nullptr);
}

class ReadAhead {
public:
    ~ReadAhead() { stop(); }

    bool idle() const { return !started; }

    void queue(int parentFd, const DriveRoot& root, const std::vector<QueuedDirectory>& directories) {
        if (directories.empty() || parentsHeld.load() >= mostParents()) return;
        {
            std::lock_guard<std::mutex> hold(lock);
            if (jobs.size() + directories.size() > kMostPending) return;
        }
        int fd = fcntl(parentFd, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) return;
        auto parent = std::make_shared<ParentDirectory>(fd);
        std::vector<std::shared_ptr<Job>> made;
        made.reserve(directories.size());
        for (const QueuedDirectory& d : directories) {
            auto job = std::make_shared<Job>();
            job->parent = parent;
            job->hostName.assign(d.hostName);
            job->identity = d.identity;
            job->root = root;
            job->root.fd = -1;
            made.push_back(std::move(job));
        }
        parent.reset();
        std::lock_guard<std::mutex> hold(lock);
        if (!startWorker()) return;
        for (auto& job : made) jobs.push_back(std::move(job));
        wake.notify_one();
    }

    // The done job for identity on root, the jobs queued before it dropped; nullptr when it is
    // not queued or the worker has not begun it.
    std::shared_ptr<Job> take(const DirectoryIdentity& identity, const DriveRoot& root) {
        std::unique_lock<std::mutex> hold(lock);
        auto at = std::find_if(jobs.begin(), jobs.end(), [&](const std::shared_ptr<Job>& j) {
            return j->identity == identity && sameDrive(j->root, root);
        });
        if (at == jobs.end()) return nullptr;
        std::shared_ptr<Job> job = *at;
        for (auto it = jobs.begin(); it != at + 1; ++it) unqueue(**it);
        jobs.erase(jobs.begin(), at + 1);
        wake.notify_one();
        if (job->state == JobState::waiting) return nullptr;
        finished.wait(hold, [&] { return job->state == JobState::done; });
        return job;
    }

    bool anyQueued() {
        std::lock_guard<std::mutex> hold(lock);
        return !jobs.empty();
    }

    std::size_t ready() {
        std::lock_guard<std::mutex> hold(lock);
        return doneAhead;
    }

    void drop() {
        std::lock_guard<std::mutex> hold(lock);
        for (auto& job : jobs) unqueue(*job);
        jobs.clear();
    }

    // Drops everything and waits until no job is held by the worker any more.
    void release() {
        std::unique_lock<std::mutex> hold(lock);
        for (auto& job : jobs) unqueue(*job);
        jobs.clear();
        finished.wait(hold, [&] { return !workerHolds; });
    }

    void stop() {
        if (!started) return;
        {
            std::lock_guard<std::mutex> hold(lock);
            for (auto& job : jobs) unqueue(*job);
            jobs.clear();
            stopping = true;
        }
        wake.notify_one();
        worker.join();
        stopping = false;
        started = false;
    }

private:
    // Under the lock.
    bool startWorker() {
        if (started) return true;
        try {
            worker = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            return false;  // no thread to be had: every directory is read by the program
        }
        started = true;
        return true;
    }

    // Under the lock: the job leaves the queue.
    void unqueue(Job& job) {
        if (job.queued && job.state == JobState::done) {
            --doneAhead;
            bytesAhead -= job.bytes;
        }
        job.queued = false;
    }

    std::shared_ptr<Job> nextWaiting() const {
        for (const auto& job : jobs) {
            if (job->state == JobState::waiting) return job;
        }
        return nullptr;
    }

    void run() {
        std::unique_ptr<char[]> signalStack(new char[kSignalStackSize]);
        shieldWorker(signalStack.get(), kSignalStackSize);
        std::unique_ptr<char[]> buffer(new char[kDirentBufferSize]);
        std::unique_lock<std::mutex> hold(lock);
        while (true) {
            std::shared_ptr<Job> job;
            wake.wait(hold, [&] {
                if (stopping) return true;
                if (doneAhead >= kListingsAhead || bytesAhead >= kBytesAhead) return false;
                job = nextWaiting();
                return job != nullptr;
            });
            if (stopping) break;
            job->state = JobState::reading;
            workerHolds = true;
            hold.unlock();
            readJob(*job, buffer.get());
            hold.lock();
            job->state = JobState::done;
            if (job->queued) {
                ++doneAhead;
                bytesAhead += job->bytes;
            }
            finished.notify_all();
            hold.unlock();
            job.reset();  // a job dropped while it was read goes here, outside the lock
            hold.lock();
            workerHolds = false;
            finished.notify_all();
        }
        hold.unlock();
        unshieldWorker();
    }

    std::mutex lock;
    std::condition_variable wake;      // the worker: room ahead, a job queued, or stop
    std::condition_variable finished;  // the program: a job done
    std::deque<std::shared_ptr<Job>> jobs;
    std::size_t doneAhead = 0;
    std::size_t bytesAhead = 0;
    bool stopping = false;
    bool workerHolds = false;  // a job, and with it descriptors, not yet let go by the worker
    bool started = false;  // the program's thread alone reads and writes it
    std::thread worker;
};

ReadAhead readAhead;

}  // namespace

void readAheadSubdirectories(int parentFd, const DriveRoot& root, const std::vector<QueuedDirectory>& directories) {
    readAhead.queue(parentFd, root, directories);
}

bool takeReadAhead(int fd, const DriveRoot& root, DirectoryNames& names, DirectoryListing& listing) {
    if (readAhead.idle() || !readAhead.anyQueued()) return false;
    struct statx sx {};
    unsigned int want = STATX_INO | STATX_MTIME | STATX_CTIME;
    if (statx(fd, "", AT_EMPTY_PATH, want, &sx) != 0 || (sx.stx_mask & want) != want) return false;
    std::shared_ptr<Job> job = readAhead.take({makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino}, root);
    // Modified since it was read ahead: the program reads what is there now.
    if (!job || !job->usable || !sameTime(job->modified, sx.stx_mtime) || !sameTime(job->changed, sx.stx_ctime) ||
        !subdirectoriesUnchanged(fd, root, job->listing)) {
        return false;
    }
    ++listingsTaken;
    const NameRecords& known = names.records;
    if (known.ownNames.empty() && known.aliases.empty()) {
        names.records = std::move(job->records);
    } else {
        giveListingShortNames(job->listing, names.records, job->codes);  // names it had keep
    }
    applyShortNames(job->listing, job->codes, names.records);
    noteSubdirectories(names, job->listing);
    listing = std::move(job->listing);
    return true;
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

}  // namespace zelkor::platform
