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
#include <system_error>
#include <thread>

#include "platform/disk/disk.h"
#include "platform/disk/listing/descriptors.h"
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
// Batches used up are kept to be filled again, a few at most.
constexpr std::size_t kSpareBatches = 16;
// How far past the queue's front a directory the program asks for is looked for among those
// not begun yet; a directory further on (or not queued at all) the program reads itself.
constexpr std::size_t kLookedForAhead = 64;
// Directories the program is done with wait for a worker to close them and free their
// listings, a few at most; they are handed over with the next listing taken.
constexpr std::size_t kMostRetired = 16;
// A directory modified this shortly before it was read may be modified again within the same
// tick of the file system's clock, which its times would not show: such a listing is not used.
constexpr std::int64_t kSettledNanoseconds = 100'000'000;

std::uint32_t listingsTaken = 0;

// The subdirectories one listing handed out, in its order, not all of them begun yet.
struct Batch {
    DriveRoot root;              // its fd is the read-ahead's own duplicate
    std::string parentPath;      // host path below the drive's root, "" for the root
    std::string names;           // the subdirectories' host names, back to back
    std::vector<std::uint32_t> nameEnds;
    std::vector<DirectoryIdentity> identities;
    std::size_t next = 0;        // the first not begun

    std::string_view name(std::size_t i) const {
        std::uint32_t begin = i == 0 ? 0 : nameEnds[i - 1];
        return std::string_view(names).substr(begin, nameEnds[i] - begin);
    }
};

enum class JobState : std::uint8_t { reading, done };

// One directory begun by a worker. What the worker finds is written by it alone while the job
// is reading, and read by the program only once it is done (both under the lock's ordering).
struct Job {
    std::string hostPath;
    DirectoryIdentity identity;
    DriveRoot root;
    JobState state = JobState::reading;
    bool queued = true;  // still in the queue; counted ahead once done

    int fd = -1;  // the directory read, held so that its inode stays its own
    bool usable = false;
    statx_timestamp modified{}, changed{};
    DirectoryListing listing;
    NameRecords records;  // what naming the listing afresh taught
    std::vector<ShortCode> codes;
    // Named afresh already (the codes applied, the short names' texts made, the subdirectory
    // table made): when no entry went without a name, so that naming again with the directory's
    // own records names the same entries.
    bool named = false;
    std::vector<SubdirectoryName> subdirectories;
    // Its subdirectories as a search for every name and kind hands them out, ready to be queued
    // when the listing is taken (named listings only).
    std::unique_ptr<Batch> subdirectoryBatch;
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

// The subdirectories of a named listing, in its order, as a batch to queue.
void batchSubdirectories(Job& job) {
    if (job.listing.directories.empty()) return;
    auto batch = std::make_unique<Batch>();
    batch->root = job.root;
    batch->parentPath = job.hostPath;
    for (const ListedEntry& entry : job.listing.entries) {
        if (entry.kind != EntryKind::directory) continue;
        batch->names.append(job.listing.hostName(entry));
        batch->nameEnds.push_back(static_cast<std::uint32_t>(batch->names.size()));
        batch->identities.push_back(identityOf(job.listing, entry));
    }
    job.subdirectoryBatch = std::move(batch);
}

// Opens and reads one queued directory with the checks of a path opened the quick way: from the
// drive's root, beneath it, through no link and no other mount, and the very directory (device
// and inode) that its parent's listing found.
void readJob(Job& job, char* buffer) {
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV | RESOLVE_NO_MAGICLINKS;
    int fd = static_cast<int>(syscall(SYS_openat2, job.root.fd, job.hostPath.c_str(), &how, sizeof how));
    if (fd < 0) return;
    job.fd = fd;
    timespec now{};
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
    job.listing.directoryModesListed = false;
    giveListingShortNames(job.listing, job.records, job.codes);
    job.named = std::find(job.codes.begin(), job.codes.end(), kNoShortName) == job.codes.end();
    if (job.named) {
        applyShortNames(job.listing, job.codes, job.records);
        makeShortTexts(job.listing);
        tableSubdirectories(job.listing, job.subdirectories);
        batchSubdirectories(job);
    }
    job.bytes = job.listing.names.capacity() + job.listing.entries.capacity() * sizeof(ListedEntry) +
                job.listing.directories.capacity() * sizeof(ListedDirectory) +
                job.listing.shortTexts.capacity() * sizeof(BoundedText<12>) +
                job.codes.capacity() * sizeof(ShortCode) + nameRecordBytes(job.records);
    job.usable = true;
}

// Whether the directory read ahead is still as it was read: its own times (any entry added,
// removed or renamed changes them, a subdirectory replaced included), and every subdirectory in
// it still on the drive (a mount on a subdirectory leaves its parent's times as they were). The
// mounts are told by the host's mount table as a whole: while it has not changed since the scan
// began, no subdirectory can have become a mount point, and only then is each one not asked.
// Subdirectories' read-only bits are asked when a search is asked for them (directoryModesListed).
bool unchangedSinceRead(const Job& job) {
    struct statx sx {};
    unsigned int want = STATX_MTIME | STATX_CTIME;
    if (statx(job.fd, "", AT_EMPTY_PATH, want, &sx) != 0 || (sx.stx_mask & want) != want ||
        !sameTime(job.modified, sx.stx_mtime) || !sameTime(job.changed, sx.stx_ctime)) {
        return false;
    }
    const DirectoryListing& listing = job.listing;
    if (listing.directories.empty() || (job.root.mounts && job.root.mounts->tableUnchanged())) return true;
    for (const ListedEntry& entry : listing.entries) {
        if (entry.kind != EntryKind::directory) continue;
        char name[256];
        std::memcpy(name, listing.names.data() + entry.nameOffset, entry.nameLength);
        name[entry.nameLength] = '\0';
        unsigned int wanted = STATX_TYPE | STATX_INO | STATX_MNT_ID;
        if (statx(job.fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, wanted, &sx) != 0 || !S_ISDIR(sx.stx_mode) ||
            !onDriveFileSystem(job.root, sx) || identityOfStatx(sx) != identityOf(listing, entry)) {
            return false;
        }
    }
    return true;
}

// What the program is done with, for a worker to close and free: a directory's descriptor and
// its listing, or what is left of a job taken.
struct Retired {
    int fd = -1;
    DirectoryListing listing;
    std::shared_ptr<Job> job;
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
        std::unique_ptr<Batch> batch = std::move(nextBatch);
        if (!batch) batch = std::make_unique<Batch>();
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
    std::shared_ptr<Job> take(const DirectoryIdentity& identity, const DriveRoot& root, bool everySubdirectory,
                              bool& subdirectoriesQueued) {
        subdirectoriesQueued = false;
        std::unique_lock<HandOverLock> hold(lock);
        auto at = std::find_if(begun.begin(), begun.end(), [&](const std::shared_ptr<Job>& j) {
            return j->identity == identity && sameDrive(j->root, root);
        });
        if (at == begun.end()) {
            if (skipNotBegun(identity, root)) wakeAtLowWater();
            return nullptr;
        }
        std::shared_ptr<Job> job = *at;
        for (auto it = begun.begin(); it != at + 1; ++it) unqueue(**it);
        begun.erase(begun.begin(), at + 1);
        handOverRetired();
        wakeAtLowWater();
        ++waiting;
        finished.wait(hold, [&] { return job->state == JobState::done; });
        --waiting;
        if (everySubdirectory && job->usable && job->subdirectoryBatch) {
            batches.push_back(std::move(job->subdirectoryBatch));
            subdirectoriesQueued = true;
            wakeAtLowWater();
        }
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
    void retire(std::shared_ptr<Job>& job) {
        if (toRetire.size() < kMostRetired) toRetire.push_back({-1, {}, std::move(job)});
        job.reset();
    }

    std::size_t ready() {
        std::lock_guard<HandOverLock> hold(lock);
        return doneAhead;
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
        for (unsigned i = 0; i < workerCount(); ++i) {
            try {
                workers.emplace_back([this] { run(); });
            } catch (const std::system_error&) {
                break;
            }
        }
        started = !workers.empty();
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
    void unqueue(Job& job) {
        if (job.queued && job.state == JobState::done) {
            --doneAhead;
            bytesAhead -= job.bytes;
        }
        job.queued = false;
    }

    // Under the lock.
    void dropQueue() {
        for (auto& job : begun) unqueue(*job);
        begun.clear();
        batches.clear();
    }

    // Under the lock, with no job begun for identity: when it is among the next directories not
    // begun, everything before it and it itself leave the queue (the program reads it itself).
    bool skipNotBegun(const DirectoryIdentity& identity, const DriveRoot& root) {
        std::size_t looked = 0;
        for (std::size_t b = 0; b < batches.size() && looked < kLookedForAhead; ++b) {
            Batch& batch = *batches[b];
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
    std::shared_ptr<Job> beginNext(std::shared_ptr<Job>& fresh, std::unique_ptr<Batch>& usedUp) {
        if (batches.empty() || doneAhead + jobsInHand >= mostAhead || bytesAhead >= kBytesAhead) return nullptr;
        Batch& batch = *batches.front();
        std::shared_ptr<Job> job = fresh ? std::move(fresh) : std::make_shared<Job>();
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
    void popBatch(std::unique_ptr<Batch>* usedUp = nullptr) {
        if (spareBatches.size() < kSpareBatches) {
            batches.front()->root = DriveRoot{};  // it holds the drive's mount table
            spareBatches.push_back(std::move(batches.front()));
        } else if (usedUp != nullptr) {
            *usedUp = std::move(batches.front());
        }
        batches.pop_front();
    }

    // A job made outside the lock, with room for a host path.
    static std::shared_ptr<Job> freshJob() {
        auto job = std::make_shared<Job>();
        job->hostPath.reserve(kHostPathRoom);
        return job;
    }

    // One pass of the lock a directory: the job read before is marked done, the next is begun.
    void run() {
        WorkerSignals signals;
        std::unique_ptr<char[]> buffer(new char[kDirentBufferSize]);
        std::shared_ptr<Job> job;
        std::shared_ptr<Job> fresh = freshJob();  // the next job, made outside the lock
        std::unique_ptr<Batch> usedUp;             // freed outside the lock
        std::vector<Retired> toClose;
        std::unique_lock<HandOverLock> hold(lock);
        while (true) {
            if (job) {
                job->state = JobState::done;
                if (job->queued) {
                    ++doneAhead;
                    bytesAhead += job->bytes;
                }
                --jobsInHand;
                if (waiting > 0) finished.notifyAll();
            }
            std::shared_ptr<Job> read = std::move(job);  // let go outside the lock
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
    std::deque<std::shared_ptr<Job>> begun;
    std::deque<std::unique_ptr<Batch>> batches;
    std::vector<std::unique_ptr<Batch>> spareBatches;  // used up, to be filled again
    std::unique_ptr<Batch> nextBatch;                  // the program's thread alone: the next to fill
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
    std::shared_ptr<Job> job = readAhead.take(identity, root, everySubdirectory, subdirectoriesQueued);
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
