// The content check's program side: the runs in the check, what each of their files has shown so
// far, and the reads the workers are to do next.
//
// A run's files are first asked for their sizes; files of one size form a set of candidates,
// which goes through stages, each a round of reads of its members and then a split:
//   - first blocks: each member's first block is hashed; members split by that hash;
//   - whole hashes (three or more alike, longer than a first block): each member's contents are
//     hashed segment by segment; members split by the hash of those hashes;
//   - comparing: the first member is compared byte for byte with each other one; those equal
//     to it are its copies, and the rest are compared again among themselves.
// A member alone after a split differs; one whose read failed, or that changed, is unreadable.
// A run is settled when every file of it is.
#include "platform/disk/content/content_check.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <set>

#include "platform/disk/content/content_files.h"
#include "platform/disk/content/content_reads.h"
#include "platform/disk/disk.h"

namespace zelkor::platform {

namespace {

constexpr std::uint64_t kFirstBlockBytes = 4096;
constexpr std::size_t kMostFilesAhead = 4096;
constexpr std::size_t kMostReadsQueued = 256;   // segments waiting for a worker, beyond one file's own
constexpr std::size_t kMostFilesOpen = 1024;
constexpr std::size_t kRoomForARun = 32;  // descriptors left free before another run is taken

enum class Stage : std::uint8_t { firstBlocks, wholeHashes, comparing };

// Invariant: fd >= 0 while the file is open (counted in filesOpen); readsOut reads naming fd are
// queued and not taken back, and fd stays open while there are any. A settled file is closed.
// askedAfterRead: the file has been read, and after each read the worker found it as identity
// describes it (one that did not made it failed).
struct FileInCheck {
    std::string path;
    FileIdentity identity;  // as first asked; any later difference makes the file unreadable
    int fd = -1;
    std::uint32_t readsOut = 0;
    bool askedAfterRead = false;
    bool failed = false;     // a read failed or came short, or the file changed: unreadable
    bool settled = false;
    CopyState state = CopyState::differs;
    std::uint32_t group = 0;
    std::uint64_t firstHash = 0;
    std::vector<std::uint64_t> segmentHashes;
};

// The first member of a set compared with one other.
struct Comparison {
    std::uint32_t other = 0;
    bool differs = false;
    std::atomic<bool> settled{false};  // read by the workers: the rest of the two need not be read
};

struct Candidates {
    Stage stage = Stage::firstBlocks;
    std::vector<std::uint32_t> members;  // files of the run, in chain order
    std::deque<Comparison> comparisons;  // comparing: members[0] with each of the others, in order
    std::size_t queued = 0;              // members (comparisons) whose reads are queued
    std::uint32_t readsOut = 0;
};

struct RunInCheck {
    std::uint64_t number = 0;
    std::vector<FileInCheck> files;
    std::deque<Candidates> sets;
    std::size_t unsettled = 0;
    std::size_t opensOut = 0;  // its files being opened; it is sized once they are all back
};

struct Check {
    std::deque<RunInCheck> runs;  // oldest first; numbers follow on
    std::uint64_t nextNumber = 0;
    std::size_t filesAhead = 0;
    std::size_t filesOpen = 0;
    std::size_t mostOpen = kMostFilesOpen;
    std::size_t readsOut = 0;
    std::uint64_t opened = 0;
    // Sets with reads still to queue, by run number and set: the oldest are served first.
    std::set<std::pair<std::uint64_t, std::uint32_t>> waiting;
    // Open files with no read out, the latest last: closed first when a descriptor is wanted.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> idle;
    std::vector<SegmentRead> batch;  // reads to hand over at once
};

// Never destroyed: at an exit in the middle of a check the workers may still hold its
// comparisons' flags until the readers stop.
Check& check = *new Check;

RunInCheck* runNumbered(std::uint64_t number) {
    if (check.runs.empty() || number < check.runs.front().number) return nullptr;
    std::uint64_t at = number - check.runs.front().number;
    return at < check.runs.size() ? &check.runs[at] : nullptr;
}

std::uint64_t segmentsOf(std::uint64_t size) { return (size + kSegmentBytes - 1) / kSegmentBytes; }

// The share of the process's descriptors the check may hold.
std::size_t descriptorBudget() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kMostFilesOpen;
    return std::clamp<std::size_t>(static_cast<std::size_t>(limit.rlim_cur / 4), 2, kMostFilesOpen);
}

// Whether the file must still be asked if it changed since it was first asked: not where the
// workers asked it after its reads (all of them are back wherever this is asked).
bool stillToAsk(const FileInCheck& file) { return !file.failed && file.fd >= 0 && !file.askedAfterRead; }

// Closes an open file; with ask, asking first whether it changed since it was first asked.
void closeFile(FileInCheck& file, bool ask) {
    if (file.fd < 0) return;
    if (ask && stillToAsk(file) && !unchangedSince(file.fd, file.identity)) file.failed = true;
    closeOnWorker(file.fd);
    file.fd = -1;
    --check.filesOpen;
}

// A worker's answer after its read of the file: one that changed, or that the host could not
// tell, is unreadable.
void takeAnswer(FileInCheck& file, bool asked, const FileIdentity& now) {
    if (!asked || !(now == file.identity)) file.failed = true;
    else file.askedAfterRead = true;
}

// A copy's file was asked just before, when its comparisons were taken; one that differs is
// asked as it is closed, unless the workers asked it after its reads, and is unreadable if it
// changed.
void settle(RunInCheck& run, std::uint32_t index, CopyState state, std::uint32_t group = 0) {
    FileInCheck& file = run.files[index];
    if (file.settled) return;
    closeFile(file, state == CopyState::differs);
    if (file.failed) state = CopyState::unreadable;
    file.settled = true;
    file.state = state;
    file.group = group;
    --run.unsettled;
}

bool isIdle(std::uint64_t number, std::uint32_t index) {
    const RunInCheck* run = runNumbered(number);
    return run != nullptr && run->files[index].fd >= 0 && run->files[index].readsOut == 0;
}

// An open file whose reads have all come back. Entries that are no longer so are dropped now and
// then, so that the list stays as long as the files open.
void becameIdle(const RunInCheck& run, std::uint32_t index) {
    if (!isIdle(run.number, index)) return;
    check.idle.emplace_back(run.number, index);
    if (check.idle.size() > 4 * kMostFilesOpen) {
        std::erase_if(check.idle, [](const auto& entry) { return !isIdle(entry.first, entry.second); });
    }
}

// Closes the latest idle file but those two; false when there is none.
bool closeIdleFile(const FileInCheck* keepA, const FileInCheck* keepB) {
    for (std::size_t i = check.idle.size(); i-- > 0;) {
        auto [number, index] = check.idle[i];
        RunInCheck* run = runNumbered(number);
        FileInCheck* file = run != nullptr ? &run->files[index] : nullptr;
        if (file == keepA || file == keepB) continue;
        check.idle.erase(check.idle.begin() + static_cast<std::ptrdiff_t>(i));
        if (!isIdle(number, index)) continue;
        closeFile(*file, true);
        return true;
    }
    return false;
}

// Opens the file for its next reads unless it is open. False when no descriptor is to be had now
// (the caller tries again once reads have come back); true with failed set when it cannot be
// read at all.
bool ensureOpen(FileInCheck& file, const FileInCheck* partner) {
    if (file.fd >= 0 || file.failed) return true;
    // At the budget an idle file is closed first; with none, the reads out will give some back.
    // With no read out either nothing would: the file is opened beyond the budget.
    if (check.filesOpen >= check.mostOpen && !closeIdleFile(&file, partner) && check.readsOut > 0) return false;
    std::int16_t code = openForReading(file.path, file.identity, true, file.fd);
    if (code == kTooManyOpenFiles && (closeHandedOverNow() || closeIdleFile(&file, partner))) {
        code = openForReading(file.path, file.identity, true, file.fd);
    }
    if (code == kTooManyOpenFiles) {
        // The host has fewer than the budget to give: hold no more than are open now.
        check.mostOpen = std::max<std::size_t>(2, check.filesOpen);
        if (check.readsOut > 0) return false;
    }
    if (code != kDosOk) {
        file.failed = true;
        return true;
    }
    ++check.filesOpen;
    ++check.opened;
    return true;
}

bool roomForReads(std::uint64_t reads) { return check.readsOut == 0 || check.readsOut + reads <= kMostReadsQueued; }

void queueRead(SegmentRead read, Candidates& set) {
    check.batch.push_back(read);
    ++check.readsOut;
    ++set.readsOut;
}

void addSet(RunInCheck& run, std::vector<std::uint32_t> members, Stage stage) {
    Candidates& set = run.sets.emplace_back();
    set.stage = stage;
    set.members = std::move(members);
    if (stage == Stage::comparing) {
        for (std::size_t i = 1; i < set.members.size(); ++i) set.comparisons.emplace_back().other = set.members[i];
    }
    check.waiting.emplace(run.number, static_cast<std::uint32_t>(run.sets.size() - 1));
}

// Members alike by key go on to the next stage together; one alone differs.
template <typename Key>
void splitBy(RunInCheck& run, const std::vector<std::uint32_t>& members, Key key, bool last) {
    std::vector<std::uint32_t> order = members;
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
    for (std::size_t from = 0; from < order.size();) {
        std::size_t to = from + 1;
        while (to < order.size() && key(order[to]) == key(order[from])) ++to;
        std::vector<std::uint32_t> alike(order.begin() + static_cast<std::ptrdiff_t>(from),
                                         order.begin() + static_cast<std::ptrdiff_t>(to));
        std::sort(alike.begin(), alike.end());
        if (alike.size() == 1) {
            settle(run, alike[0], CopyState::differs);
        } else {
            std::uint64_t size = run.files[alike[0]].identity.size;
            bool wholeHash = !last && alike.size() >= 3 && size > kFirstBlockBytes;
            addSet(run, std::move(alike), wholeHash ? Stage::wholeHashes : Stage::comparing);
        }
        from = to;
    }
}

// The members still readable after the stage's reads; the others are settled unreadable. After
// the comparisons, which decide, every member still open is asked whether it changed, unless the
// workers asked it after its reads (one closed meanwhile was asked as it was closed, and one
// opened again had not changed).
std::vector<std::uint32_t> readableMembers(RunInCheck& run, const Candidates& set) {
    std::vector<std::uint32_t> readable;
    const bool ask = set.stage == Stage::comparing;
    for (std::uint32_t m : set.members) {
        FileInCheck& file = run.files[m];
        if (ask && stillToAsk(file) && !unchangedSince(file.fd, file.identity)) file.failed = true;
        if (file.failed) settle(run, m, CopyState::unreadable);
        else readable.push_back(m);
    }
    return readable;
}

void leftAlone(RunInCheck& run, std::vector<std::uint32_t> members) {
    if (members.size() == 1) settle(run, members[0], CopyState::differs);
    if (members.size() >= 2) addSet(run, std::move(members), Stage::comparing);
}

// Every read of the set has come back: it splits, or its comparisons settle its members.
void finishSet(RunInCheck& run, std::uint32_t setIndex) {
    Candidates& set = run.sets[setIndex];
    std::vector<std::uint32_t> readable = readableMembers(run, set);
    switch (set.stage) {
    case Stage::firstBlocks:
        splitBy(run, readable, [&](std::uint32_t m) { return run.files[m].firstHash; }, false);
        break;
    case Stage::wholeHashes:
        splitBy(run, readable, [&](std::uint32_t m) {
            const std::vector<std::uint64_t>& hashes = run.files[m].segmentHashes;
            return blockHash(hashes.data(), hashes.size() * sizeof hashes[0]);
        }, true);
        break;
    case Stage::comparing: {
        const std::uint32_t first = set.members[0];
        std::vector<std::uint32_t> copies, others;
        for (const Comparison& c : set.comparisons) {
            if (run.files[c.other].settled) continue;  // unreadable
            (c.differs ? others : copies).push_back(c.other);
        }
        if (run.files[first].settled) {
            // The first changed or could not be read: what it was compared with counts for nothing.
            copies.insert(copies.end(), others.begin(), others.end());
            std::sort(copies.begin(), copies.end());
            leftAlone(run, std::move(copies));
            break;
        }
        if (copies.empty()) {
            settle(run, first, CopyState::differs);
        } else {
            settle(run, first, CopyState::copy, first);
            for (std::uint32_t m : copies) settle(run, m, CopyState::copy, first);
        }
        leftAlone(run, std::move(others));
        break;
    }
    }
    // Files that stay open for the next stage wait idle until it reads them.
    for (std::uint32_t m : readable) {
        if (!run.files[m].settled) becameIdle(run, m);
    }
}

// Queues the reads of the set's members that have none queued yet, as far as descriptors and the
// read queue allow; false when it had to stop short.
bool queueSetReads(RunInCheck& run, std::uint32_t setIndex) {
    Candidates& set = run.sets[setIndex];
    if (set.stage != Stage::comparing) {
        for (; set.queued < set.members.size(); ++set.queued) {
            const std::uint32_t m = set.members[set.queued];
            FileInCheck& file = run.files[m];
            const std::uint64_t size = file.identity.size;
            const std::uint64_t reads = set.stage == Stage::firstBlocks ? (size > 0 ? 1 : 0) : segmentsOf(size);
            if (!roomForReads(reads) || !ensureOpen(file, nullptr)) return false;
            if (file.failed) continue;
            if (set.stage == Stage::wholeHashes) file.segmentHashes.assign(reads, 0);
            for (std::uint64_t s = 0; s < reads; ++s) {
                SegmentRead read;
                read.fd = file.fd;
                read.offset = s * kSegmentBytes;
                read.length = set.stage == Stage::firstBlocks ? std::min(size, kFirstBlockBytes)
                                                              : std::min(kSegmentBytes, size - read.offset);
                read.run = run.number;
                read.set = setIndex;
                read.member = static_cast<std::uint32_t>(set.queued);
                read.segment = static_cast<std::uint32_t>(s);
                queueRead(read, set);
                ++file.readsOut;
            }
            if (reads == 0) {
                file.firstHash = blockHash(nullptr, 0);  // an empty file: opened, nothing to read
                becameIdle(run, m);
            }
        }
        return true;
    }
    FileInCheck& first = run.files[set.members[0]];
    for (; set.queued < set.comparisons.size(); ++set.queued) {
        Comparison& c = set.comparisons[set.queued];
        FileInCheck& other = run.files[c.other];
        const bool sameFile = other.identity.device == first.identity.device &&
                              other.identity.inode == first.identity.inode;
        const std::uint64_t reads = sameFile ? 0 : segmentsOf(first.identity.size);
        if (first.failed || other.failed || reads == 0) continue;  // hard links and empty files are alike unread
        if (!roomForReads(reads) || !ensureOpen(first, &other) || !ensureOpen(other, &first)) return false;
        if (first.failed || other.failed) continue;
        for (std::uint64_t s = 0; s < reads; ++s) {
            SegmentRead read;
            read.kind = SegmentRead::Kind::compare;
            read.fd = first.fd;
            read.otherFd = other.fd;
            read.offset = s * kSegmentBytes;
            read.length = std::min(kSegmentBytes, first.identity.size - read.offset);
            read.settled = &c.settled;
            read.run = run.number;
            read.set = setIndex;
            read.member = static_cast<std::uint32_t>(set.queued);
            read.segment = static_cast<std::uint32_t>(s);
            queueRead(read, set);
            ++first.readsOut;
            ++other.readsOut;
        }
    }
    return true;
}

std::size_t readsWanted(const Candidates& set) {
    return set.stage == Stage::comparing ? set.comparisons.size() : set.members.size();
}

// Queues what the waiting sets want, oldest run first, until descriptors or the queue run short;
// the workers are handed the reads at once.
void queueWaitingReads() {
    while (!check.waiting.empty()) {
        auto [number, setIndex] = *check.waiting.begin();
        RunInCheck* run = runNumbered(number);
        if (!queueSetReads(*run, setIndex)) break;
        check.waiting.erase(check.waiting.begin());
        if (run->sets[setIndex].readsOut == 0) finishSet(*run, setIndex);  // nothing to read after all
    }
    queueSegmentReads(check.batch);
    check.batch.clear();
}

// Sizes first: a file alone in its size differs.
void sizeRun(RunInCheck& run) {
    std::vector<std::uint32_t> readable;
    for (std::uint32_t i = 0; i < run.files.size(); ++i) {
        if (!run.files[i].settled) readable.push_back(i);
    }
    std::stable_sort(readable.begin(), readable.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return run.files[a].identity.size < run.files[b].identity.size; });
    for (std::size_t from = 0; from < readable.size();) {
        std::size_t to = from + 1;
        while (to < readable.size() && run.files[readable[to]].identity.size == run.files[readable[from]].identity.size) ++to;
        std::vector<std::uint32_t> alike(readable.begin() + static_cast<std::ptrdiff_t>(from),
                                         readable.begin() + static_cast<std::ptrdiff_t>(to));
        if (alike.size() == 1) settle(run, alike[0], CopyState::differs);
        else addSet(run, std::move(alike), Stage::firstBlocks);
        from = to;
    }
    for (std::uint32_t i : readable) becameIdle(run, i);  // open, nothing read yet
}

// A file of a run just offered is found here and opened on a worker, where a descriptor is to be
// had (it is counted open from now on); else it is asked by name, and opened when it is read.
void askFirst(RunInCheck& run, std::uint32_t index) {
    FileInCheck& file = run.files[index];
    if (check.filesOpen < check.mostOpen) {
        SegmentRead open;
        open.kind = SegmentRead::Kind::open;
        std::int16_t code = findForOpening(file.path, open.fd, open.hostName, open.drive);
        if (code == kDosOk) {
            open.run = run.number;
            open.member = index;
            check.batch.push_back(std::move(open));
            ++check.readsOut;
            ++check.filesOpen;
            ++run.opensOut;
            return;
        }
        if (code != kTooManyOpenFiles) {
            settle(run, index, CopyState::unreadable);
            return;
        }
    }
    if (identifyFile(file.path, file.identity) != kDosOk) settle(run, index, CopyState::unreadable);
}

void takeOpened(const SegmentOutcome& outcome) {
    RunInCheck& run = *runNumbered(outcome.read.run);
    FileInCheck& file = run.files[outcome.read.member];
    --check.readsOut;
    --run.opensOut;
    if (outcome.openCode == kDosOk) {
        file.fd = outcome.openedFd;
        file.identity = outcome.identity;
        ++check.opened;
    } else {
        --check.filesOpen;
        if (outcome.openCode == kTooManyOpenFiles) {
            // The host has fewer than the budget to give: the file is asked by name instead.
            check.mostOpen = std::max<std::size_t>(2, check.filesOpen);
            if (identifyFile(file.path, file.identity) != kDosOk) settle(run, outcome.read.member, CopyState::unreadable);
        } else {
            settle(run, outcome.read.member, CopyState::unreadable);
        }
    }
    if (run.opensOut == 0) sizeRun(run);
}

void takeOutcome(const SegmentOutcome& outcome) {
    if (outcome.read.kind == SegmentRead::Kind::open) {
        takeOpened(outcome);
        return;
    }
    const SegmentRead& read = outcome.read;
    RunInCheck& run = *runNumbered(read.run);
    Candidates& set = run.sets[read.set];
    --check.readsOut;
    --set.readsOut;
    if (read.kind == SegmentRead::Kind::hash) {
        const std::uint32_t m = set.members[read.member];
        FileInCheck& file = run.files[m];
        --file.readsOut;
        if (outcome.firstFailed) file.failed = true;
        else if (set.stage == Stage::firstBlocks) file.firstHash = outcome.hash;
        else file.segmentHashes[read.segment] = outcome.hash;
        if (!outcome.firstFailed) takeAnswer(file, outcome.firstAsked, outcome.identity);
        becameIdle(run, m);
    } else {
        Comparison& c = set.comparisons[read.member];
        FileInCheck& first = run.files[set.members[0]];
        FileInCheck& other = run.files[c.other];
        --first.readsOut;
        --other.readsOut;
        if (outcome.firstFailed) first.failed = true;
        if (outcome.otherFailed) other.failed = true;
        if (outcome.segmentsRead && !outcome.firstFailed) takeAnswer(first, outcome.firstAsked, outcome.identity);
        if (outcome.segmentsRead && !outcome.otherFailed) takeAnswer(other, outcome.otherAsked, outcome.otherIdentity);
        if (!outcome.equal) c.differs = true;
        if (!outcome.equal || outcome.firstFailed || outcome.otherFailed) c.settled.store(true);
        becameIdle(run, set.members[0]);
        becameIdle(run, c.other);
    }
    if (set.readsOut == 0 && set.queued == readsWanted(set)) {
        // A member that could not be read is settled with the set, whatever its comparisons said.
        finishSet(run, read.set);
    }
}

}  // namespace

void beginContentCheck() {
    endContentCheck();
    startSegmentReaders();
    check.mostOpen = descriptorBudget();
    check.opened = 0;
}

bool contentCheckTakes() {
    return check.runs.empty() || (check.filesAhead < kMostFilesAhead && check.filesOpen + kRoomForARun <= check.mostOpen);
}

void offerNameRun(std::vector<std::string> paths) {
    RunInCheck& run = check.runs.emplace_back();
    run.number = check.nextNumber++;
    run.files.resize(paths.size());
    run.unsettled = paths.size();
    check.filesAhead += paths.size();
    for (std::uint32_t i = 0; i < paths.size(); ++i) {
        run.files[i].path = std::move(paths[i]);
        askFirst(run, i);
    }
    if (run.opensOut == 0) sizeRun(run);
}

bool takeNameRun(std::vector<CheckedFile>& files, int waitMs, bool moreToOffer) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(waitMs);
    std::vector<SegmentOutcome> outcomes;
    while (!check.runs.empty()) {
        queueWaitingReads();
        RunInCheck& oldest = check.runs.front();
        if (oldest.unsettled == 0) {
            files.clear();
            for (const FileInCheck& file : oldest.files) files.push_back({file.state, file.group, file.identity});
            check.filesAhead -= oldest.files.size();
            check.runs.pop_front();
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0 || (moreToOffer && contentCheckTakes())) return false;
        outcomes.clear();
        takeSegmentOutcomes(outcomes, static_cast<int>(left));
        for (const SegmentOutcome& outcome : outcomes) takeOutcome(outcome);
    }
    return false;
}

std::uint64_t contentBytesRead() { return segmentBytesRead(); }

std::uint64_t contentFilesOpened() { return check.opened; }

void endContentCheck() {
    stopSegmentReaders();
    for (RunInCheck& run : check.runs) {
        for (FileInCheck& file : run.files) {
            if (file.fd >= 0) close(file.fd);
        }
    }
    check.runs.clear();
    for (const SegmentRead& read : check.batch) forgetRead(read);
    check.batch.clear();
    check.waiting.clear();
    check.idle.clear();
    check.filesAhead = 0;
    check.filesOpen = 0;
    check.readsOut = 0;
}

}  // namespace zelkor::platform
