#include "platform/disk/listing/readahead_jobs.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>

#include "platform/disk/disk.h"
#include "platform/disk/listing/readahead.h"
#include "platform/disk/listing/safe_open.h"
#include "platform/disk/mount_points.h"

namespace zelkor::platform {

namespace {

// A directory modified this shortly before it was read may be modified again within the same
// tick of the file system's clock, which its times would not show: such a listing is not used.
// The window holds for clocks finer than it; a directory whose times are both whole seconds may
// lie on a file system whose clock ticks once a second, where no window would do.
constexpr std::int64_t kSettledNanoseconds = 100'000'000;

// A job keeps the room of its unpacked naming records and codes for its worker's next job only
// up to this many entries, as its worker keeps only such jobs for reuse.
constexpr std::size_t kNamingRoomKept = 256;

bool mayTickInSeconds(const statx_timestamp& modified, const statx_timestamp& changed) {
    return modified.tv_nsec == 0 && changed.tv_nsec == 0;
}

bool sameTime(const statx_timestamp& a, const statx_timestamp& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::atomic<DirectoryClock> directoryClock{nullptr};
std::atomic<InReadHook> inReadHook{nullptr};

statx_timestamp keptTime(const statx_timestamp& reported) {
    DirectoryClock clock = directoryClock.load(std::memory_order_relaxed);
    return clock != nullptr ? clock(reported) : reported;
}

// The subdirectories of a named listing, in its order, as a batch to queue.
void batchSubdirectories(ReadAheadJob& job) {
    if (job.listing.directories.empty()) return;
    auto batch = std::make_unique<ReadAheadBatch>();
    batch->refill(job.root, job.root.fd, job.hostPath);
    for (const ListedEntry& entry : job.listing.entries) {
        if (entry.kind == EntryKind::directory) batch->add(job.listing.hostName(entry), identityOf(job.listing, entry));
    }
    job.subdirectoryBatch = std::move(batch);
}

}  // namespace

void ReadAheadBatch::refill(const DriveRoot& drive, int rootFd, std::string_view parent) {
    root = drive;
    root.fd = rootFd;
    parentPath.assign(parent);
    names.clear();
    nameEnds.clear();
    identities.clear();
    next = 0;
}

void ReadAheadBatch::add(std::string_view hostName, const DirectoryIdentity& identity) {
    names.append(hostName);
    nameEnds.push_back(static_cast<std::uint32_t>(names.size()));
    identities.push_back(identity);
}

void setDirectoryClockForTests(DirectoryClock clock) { directoryClock.store(clock, std::memory_order_relaxed); }

void setInReadHookForTests(InReadHook hook) { inReadHook.store(hook, std::memory_order_relaxed); }

void readJob(ReadAheadJob& job, char* buffer) {
    if (InReadHook hook = inReadHook.load(std::memory_order_relaxed)) hook(job.hostPath, job.root.fd);
    int fd = openBeneathRoot(job.root.fd, job.hostPath.c_str(), O_RDONLY);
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
    job.modified = keptTime(sx.stx_mtime);
    job.changed = keptTime(sx.stx_ctime);
    std::int64_t modified = std::int64_t{job.modified.tv_sec} * 1'000'000'000 + job.modified.tv_nsec;
    if (modified + kSettledNanoseconds > nowBeforeLooking || mayTickInSeconds(job.modified, job.changed)) return;
    if (readHostEntries(fd, job.root, job.listing, buffer) != kDosOk) return;
    job.listing.directoryModesListed = false;
    giveListingShortNames(job.listing, job.records, job.codes, &job.listing.shortTexts);
    job.named = std::find(job.codes.begin(), job.codes.end(), kNoShortName) == job.codes.end();
    if (!job.named) job.listing.shortTexts.clear();  // the take leaves the unnamed out
    if (job.named) {
        applyShortNames(job.listing, job.codes, job.records);
        job.keptRecords.keep(job.records);
        if (job.listing.entries.size() > kNamingRoomKept) {
            job.records = NameRecords{};  // kept packed; a big listing waiting to be taken holds them once
            job.codes = {};
        }
        tableSubdirectories(job.listing, job.subdirectories);
        batchSubdirectories(job);
    }
    job.bytes = job.listing.names.capacity() + job.listing.entries.capacity() * sizeof(ListedEntry) +
                job.listing.directories.capacity() * sizeof(ListedDirectory) +
                job.listing.shortTexts.capacity() * sizeof(BoundedText<12>) +
                job.codes.capacity() * sizeof(ShortCode) + nameRecordBytes(job.records) + job.keptRecords.bytes();
    job.usable = true;
}

// Whether the directory read ahead is still as it was read: its own times (any entry added,
// removed or renamed changes them, a subdirectory replaced included), and every subdirectory in
// it still on the drive (a mount on a subdirectory leaves its parent's times as they were). The
// mounts are told by the host's mount table as a whole: while it has not changed since the scan
// began, no subdirectory can have become a mount point, and only then is each one not asked.
// Subdirectories' read-only bits are asked when a search is asked for them (directoryModesListed).
bool unchangedSinceRead(const ReadAheadJob& job) {
    struct statx sx {};
    unsigned int want = STATX_MTIME | STATX_CTIME;
    if (statx(job.fd, "", AT_EMPTY_PATH, want, &sx) != 0 || (sx.stx_mask & want) != want ||
        !sameTime(job.modified, keptTime(sx.stx_mtime)) || !sameTime(job.changed, keptTime(sx.stx_ctime))) {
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

void emptyForReuse(DirectoryListing& listing) {
    listing.names.clear();
    listing.entries.clear();
    listing.directories.clear();
    listing.shortTexts.clear();
    listing.directoryModesListed = true;
}

void ReadAheadJob::emptyForReuse() {
    if (fd >= 0) close(fd);
    fd = -1;
    hostPath.clear();
    identity = {};
    root = DriveRoot{};
    state = ReadAheadJobState::reading;
    queued = true;
    readerClock = kNoClock;
    usable = false;
    modified = {};
    changed = {};
    platform::emptyForReuse(listing);
    records.ownNames.clear();
    records.aliases.clear();
    records.aliasHosts.clear();
    records.sorted = true;
    records.anyShown = false;
    codes.clear();
    named = false;
    keptRecords = KeptNameRecords{};
    subdirectories.clear();
    subdirectoryBatch.reset();
    bytes = 0;
}

std::size_t ReadAheadJob::roomFor() const {
    return std::max({listing.entries.capacity(), codes.capacity(), records.ownNames.capacity(),
                     records.aliases.capacity(), subdirectories.capacity()});
}

ReadAheadJob::~ReadAheadJob() {
    if (fd >= 0) close(fd);
}

}  // namespace zelkor::platform
