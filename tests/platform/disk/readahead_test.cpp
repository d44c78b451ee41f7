// The directory read-ahead: a breadth-first walk of a drive gets from it exactly the listings
// that reading each directory afresh gives, and whatever changed after a directory was queued
// or read ahead is seen as it is now.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <future>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/disk/disk.h"
#include "platform/disk/drives.h"
#include "platform/disk/listing/readahead.h"
#include "platform/disk/listing/safe_open.h"
#include "platform/disk/readahead_fixture.h"
#include "platform/disk/worker_threads.h"
#include "support/descriptor_limit.h"
#include "support/file_access.h"
#include "support/fixture_tree.h"

namespace zelkor::test {
namespace {

using namespace zelkor::platform;

TEST_F(ReadAheadTest, AWalkGetsWhatReadingEachDirectoryAfreshGives) {
    std::vector<std::string> directories;
    Lines walked = walk(directories);
    // The worker may not get a turn on a loaded machine: walk again on a fresh drive until it did.
    for (int attempt = 0; attempt < 10 && readAheadListingsTaken() == 0; ++attempt) {
        mapDriveC();
        walked = walk(directories);
    }
    EXPECT_GT(readAheadListingsTaken(), 0U);  // else this test proves nothing
    EXPECT_EQ(directories.size(), 8U);  // the root, alpha, beta, .hidden and their four; no link entered

    Lines afresh;
    for (const std::string& path : directories) {
        mapDriveC();  // nothing known, nothing queued
        Lines one = listing(path);
        afresh.insert(afresh.end(), one.begin(), one.end());
    }
    EXPECT_EQ(walked, afresh);
    for (const std::string& line : walked) EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
}

TEST_F(ReadAheadTest, WhatChangedAfterADirectoryWasQueuedIsSeenAsItIsNow) {
    auto openDescriptors = [] {
        int count = 0;
        for (int fd = 0; fd < 1024; ++fd) count += fcntl(fd, F_GETFD) != -1 ? 1 : 0;
        return count;
    };
    int before = openDescriptors();
    listing("C:\\");       // queues HIDDEN~1, BETALO~1, ALPHA
    listing("C:\\ALPHA\\");  // and DEEP, GONE, LOCKED after them
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // most likely read ahead by now

    ASSERT_EQ(unlink(host("alpha/gone/lost.txt").c_str()), 0);
    ASSERT_EQ(rmdir(host("alpha/gone").c_str()), 0);  // removed after being queued
    makeFile(".hidden/new.txt", "new");                  // a file added behind the program's back
    ASSERT_EQ(chmod(host("alpha/deep").c_str(), 0555), 0);   // a subdirectory made read-only...
    ASSERT_EQ(rename(host("alpha/locked").c_str(), host("locked").c_str()), 0);
    makeLink("alpha/locked", outside);                   // ...one swapped for a link out of the drive
    EXPECT_EQ(eraseFile("C:\\BETALO~1\\X.TXT"), kDosOk);  // and the program's own change

    Lines beta = listing("C:\\BETALO~1\\");
    EXPECT_EQ(beta, (Lines{"C:\\BETALO~1\\. 16 0", "C:\\BETALO~1\\.. 16 0", "C:\\BETALO~1\\INNER 16 0",
                           "C:\\BETALO~1\\Y.TXT 32 1", "C:\\BETALO~1\\ ends 18"}));
    Lines hidden = listing("C:\\HIDDEN~1\\");
    EXPECT_EQ(hidden, (Lines{"C:\\HIDDEN~1\\. 16 0", "C:\\HIDDEN~1\\.. 16 0", "C:\\HIDDEN~1\\H.TXT 32 0",
                             "C:\\HIDDEN~1\\NEW.TXT 32 3", "C:\\HIDDEN~1\\ ends 18"}));
    EXPECT_EQ(listing("C:\\ALPHA\\DEEP\\"),
              (Lines{"C:\\ALPHA\\DEEP\\. 16 0", "C:\\ALPHA\\DEEP\\.. 16 0", "C:\\ALPHA\\DEEP\\BOTTOM.DAT 32 6",
                     "C:\\ALPHA\\DEEP\\ ends 18"}));
    EXPECT_EQ(listing("C:\\ALPHA\\GONE\\"), (Lines{"C:\\ALPHA\\GONE\\ ends 3"}));
    EXPECT_EQ(listing("C:\\ALPHA\\LOCKED\\"), (Lines{"C:\\ALPHA\\LOCKED\\ ends 3"}));

    // The parent listed again shows its subdirectories as they are now.
    Lines alpha = listing("C:\\ALPHA\\");
    EXPECT_NE(std::find(alpha.begin(), alpha.end(), "C:\\ALPHA\\DEEP 17 0"), alpha.end());
    EXPECT_NE(std::find(alpha.begin(), alpha.end(), "C:\\ALPHA\\LOCKED 4 " + std::to_string(outside.size())), alpha.end());

    // Mapping the drives afresh stops the worker and closes all it held.
    mapDriveC();
    EXPECT_EQ(openDescriptors(), before);
}

// The listings of the root's subdirectories are read ahead, then one of them (ALPHA) changes
// before the program lists them in the order the scan would: the program must see the change.
TEST_F(ReadAheadTest, AChangeAfterADirectoryWasReadAheadIsSeenAsItIsNow) {
    std::string noMounts;
    const bool mounts = ownMountNamespace(noMounts);
    struct Change {
        const char* what;
        std::function<void()> make;
        bool readAheadUsed;  // ALPHA's listing may still come from the read-ahead
        bool needsMount = false;
    } changes[] = {
        {"nothing changed", [] {}, true},
        {"a file added", [&] { makeFile("alpha/new.txt", "new"); }, false},
        {"a file removed", [&] { ASSERT_EQ(unlink(host("alpha/one.txt").c_str()), 0); }, false},
        {"a file renamed",
         [&] { ASSERT_EQ(rename(host("alpha/one.txt").c_str(), host("alpha/uno.txt").c_str()), 0); }, false},
        // A subdirectory's read-only bit is asked when the search hands it out, so the listing
        // still serves.
        {"a subdirectory made read-only", [&] { ASSERT_EQ(chmod(host("alpha/deep").c_str(), 0555), 0); }, true},
        // The change time tells what the modification time no longer does.
        {"a file added and the modification time put back (touch -d, rsync -t, tar, cp -p)",
         [&] {
             struct stat st {};
             ASSERT_EQ(stat(host("alpha").c_str(), &st), 0);
             makeFile("alpha/new.txt", "new");
             const timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(utimensat(AT_FDCWD, host("alpha").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
         },
         false},
        {"a directory mounted over a subdirectory",
         [&] { ASSERT_EQ(mount(outside.c_str(), host("alpha/deep").c_str(), nullptr, MS_BIND, nullptr), 0); }, false,
         true},
        // The same directory, device and inode, on a mount of its own: only the mount tells.
        {"a subdirectory bind-mounted on itself",
         [&] {
             ASSERT_EQ(mount(host("alpha/deep").c_str(), host("alpha/deep").c_str(), nullptr, MS_BIND, nullptr), 0);
         },
         false, true},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        if (change.needsMount && !mounts) {
            std::printf("skipped '%s': %s\n", change.what, noMounts.c_str());
            continue;
        }
        mapDriveC();
        listing("C:\\");  // queues HIDDEN~1, BETALO~1 and ALPHA
        ASSERT_TRUE(readAheadReaches(3)) << "the worker never read ahead";
        change.make();
        std::uint32_t takenBefore = readAheadListingsTaken();
        listing("C:\\HIDDEN~1\\");
        listing("C:\\BETALO~1\\");
        Lines alpha = listing("C:\\ALPHA\\");
        EXPECT_EQ(readAheadListingsTaken() - takenBefore, change.readAheadUsed ? 3U : 2U);
        EXPECT_EQ(alpha, listingAfresh("C:\\ALPHA\\"));
        if (change.needsMount) umount2(host("alpha/deep").c_str(), MNT_DETACH);
        TearDown();  // a fresh drive for the next change
        SetUp();
    }
}

// A worker opens a queued directory by its host path from the drive's root, in one call the
// kernel keeps beneath the root and away from links. ALPHA moved out of the drive and linked back
// by a relative link, after DEEP was queued and before the worker opened it: DEEP is still the
// very directory the listing found, and only that call keeps its listing out of the catalog.
TEST_F(ReadAheadTest, AQueuedDirectoryReachedThroughALinkIsNotReadAhead) {
    int root = open(drive.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    int probe = openBeneathRoot(root, ".", O_PATH);  // as the workers open
    const bool refused = probe < 0 && openat2Refused(errno);
    if (probe >= 0) close(probe);
    close(root);
    if (refused) GTEST_SKIP() << "the host refuses openat2: nothing is read ahead";
    HeldRead held("alpha/deep", drive);
    mapDriveC();
    listing("C:\\");
    listing("C:\\ALPHA\\");  // queues DEEP, GONE and LOCKED
    ASSERT_TRUE(held.waitUntilHeld()) << "no worker began DEEP";
    ASSERT_EQ(rename(host("alpha").c_str(), (outside + "/alpha").c_str()), 0);
    makeLink("alpha", "../outside/alpha");
    held.letGo();
    ASSERT_TRUE(held.waitUntilLeft());
    EXPECT_EQ(listing("C:\\ALPHA\\DEEP\\"), (Lines{"C:\\ALPHA\\DEEP\\ ends 3"}));
}

// The program short of descriptors closes the read-ahead's descriptors of the drives' roots,
// which the workers open their directories from: not while a worker is still inside its read,
// where the number, closed, could by then name another directory.
TEST_F(ReadAheadTest, ReleasingTheReadAheadWaitsForAWorkerInsideItsRead) {
    HeldRead held("alpha", drive);
    mapDriveC();
    listing("C:\\");  // queues HIDDEN~1, BETALO~1 and ALPHA
    ASSERT_TRUE(held.waitUntilHeld()) << "no worker began ALPHA";
    std::atomic<bool> released{false};
    std::thread program([&released] {
        releaseReadAhead();
        released = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(released) << "released while a worker was inside its read";
    held.letGo();
    program.join();
    EXPECT_TRUE(held.rootWasTheDrive());
}

// A worker that has lost its core inside its read (held here) does not hold up the walk: the
// program reads that directory itself, and gets what a listing afresh gives.
TEST_F(ReadAheadTest, AWorkerHeldUpInsideItsReadDoesNotHoldUpTheWalk) {
    HeldRead held("alpha", drive);
    mapDriveC();
    listing("C:\\");  // queues HIDDEN~1, BETALO~1 and ALPHA
    ASSERT_TRUE(held.waitUntilHeld()) << "no worker began ALPHA";
    auto walked = std::async(std::launch::async, [this] {  // the program's thread meanwhile
        listing("C:\\HIDDEN~1\\");
        listing("C:\\BETALO~1\\");
        return listing("C:\\ALPHA\\");
    });
    const bool walkedOn = walked.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    held.letGo();
    EXPECT_TRUE(walkedOn) << "the walk waited for the worker held inside its read";
    const Lines alpha = walked.get();
    EXPECT_EQ(alpha, listingAfresh("C:\\ALPHA\\"));
}

// A queued directory renamed away and replaced by another of its name before a worker reads
// it: the worker finds another directory than the parent's listing found, and the path through
// it is not found, as for every service. With a descriptor limit of 20 the read-ahead reads one
// listing ahead, so ALPHA is begun only once BETALO~1 has been taken.
TEST_F(ReadAheadTest, ADirectoryReplacedBeforeItWasReadAheadIsNotFound) {
    DescriptorLimit limit(20);
    mapDriveC();
    listing("C:\\");
    ASSERT_TRUE(readAheadReaches(1)) << "the worker never read ahead";
    ASSERT_EQ(rename(host("alpha").c_str(), host("alpha-away").c_str()), 0);
    makeDirectory("alpha");
    makeFile("alpha/new.txt", "new");
    settle({"alpha"});
    listing("C:\\HIDDEN~1\\");
    listing("C:\\BETALO~1\\");
    ASSERT_TRUE(readAheadReaches(1)) << "the worker never read ahead";
    EXPECT_EQ(listing("C:\\ALPHA\\"), (Lines{"C:\\ALPHA\\ ends 3"}));
}

// A directory keeps its short names for the run, also when a later scan takes its listing from
// the read-ahead: the worker names it afresh, and the program names it again with the names it
// had. A file added before the others in byte order would take the first alias afresh.
TEST_F(ReadAheadTest, AListingReadAheadKeepsTheNamesItsDirectoryHadBefore) {
    mapDriveC();
    Lines before = listing("C:\\ALPHA\\");
    ASSERT_NE(std::find(before.begin(), before.end(), "C:\\ALPHA\\LONGFI~1.TXT 32 2"), before.end());
    makeFile("alpha/Long File Name 0.txt", "0");
    settle({"alpha"});
    beginDriveScan(3);
    listing("C:\\");  // queues HIDDEN~1, BETALO~1 and ALPHA
    ASSERT_TRUE(readAheadReaches(3)) << "the worker never read ahead";
    std::uint32_t takenBefore = readAheadListingsTaken();
    listing("C:\\HIDDEN~1\\");
    listing("C:\\BETALO~1\\");
    Lines alpha = listing("C:\\ALPHA\\");
    EXPECT_EQ(readAheadListingsTaken() - takenBefore, 3U);
    for (const char* line : {"C:\\ALPHA\\LONGFI~1.TXT 32 2", "C:\\ALPHA\\LONGFI~2.TXT 32 3",
                             "C:\\ALPHA\\LONGFI~3.TXT 32 1"}) {
        EXPECT_NE(std::find(alpha.begin(), alpha.end(), line), alpha.end()) << line;
    }
}

// A walk asks for one directory's subdirectories after another and so for the same way there
// each time, which the file services remember. A new scan takes no way the scan before knew: here
// ALPHA was moved away (and listed again under its new name) and another ALPHA with another DEEP
// took its place; C:\ALPHA\DEEP\ is the new one, never the listing read ahead of the old.
TEST_F(ReadAheadTest, ANewScanTakesNoWayTheScanBeforeKnew) {
    mapDriveC();
    beginDriveScan(3);
    listing("C:\\");
    listing("C:\\ALPHA\\");
    listing("C:\\ALPHA\\DEEP\\");  // the way to ALPHA's subdirectories
    ASSERT_EQ(rename(host("alpha").c_str(), host("moved").c_str()), 0);
    makeDirectory("alpha");
    makeDirectory("alpha/deep");
    makeFile("alpha/deep/new.dat", "new");
    settle({"", "alpha", "alpha/deep", "moved", "moved/deep"});
    beginDriveScan(3);
    listing("C:\\");
    listing("C:\\MOVED\\");  // queues the old DEEP, GONE and LOCKED
    ASSERT_TRUE(readAheadReaches(3)) << "the worker never read ahead";
    EXPECT_EQ(listing("C:\\ALPHA\\DEEP\\"),
              (Lines{"C:\\ALPHA\\DEEP\\. 16 0", "C:\\ALPHA\\DEEP\\.. 16 0", "C:\\ALPHA\\DEEP\\NEW.DAT 32 3",
                     "C:\\ALPHA\\DEEP\\ ends 18"}));
}

// A directory modified a moment before it was read may be modified again within the same tick
// of the file system's clock, unseen in its times: its listing read ahead is never used.
TEST_F(ReadAheadTest, ADirectoryModifiedJustBeforeItWasReadIsListedByTheProgram) {
    makeFile("alpha/fresh.txt", "fresh");
    mapDriveC();
    listing("C:\\");
    ASSERT_TRUE(readAheadReaches(3)) << "the worker never read ahead";
    std::uint32_t takenBefore = readAheadListingsTaken();
    listing("C:\\HIDDEN~1\\");
    listing("C:\\BETALO~1\\");
    Lines alpha = listing("C:\\ALPHA\\");
    EXPECT_EQ(readAheadListingsTaken() - takenBefore, 2U);
    EXPECT_EQ(alpha, listingAfresh("C:\\ALPHA\\"));
}

// A directory that may be read but not searched (mode 644) names its entries, yet none of its
// subdirectories can be looked at, let alone entered: the program cannot list it, and a worker
// that reads it ahead must not hand over its files without the subdirectories, which the scan
// would then leave out unsaid instead of counting the directory as not read.
TEST_F(ReadAheadTest, ADirectoryThatMayNotBeSearchedIsListedAsTheProgramListsIt) {
    PermissionsBind bind;
    if (!bind.valid()) GTEST_SKIP() << "permissions cannot be made to bind: " << bind.reason();
    ASSERT_EQ(chmod(host("alpha").c_str(), 0644), 0);
    mapDriveC();  // the workers start without the superuser's overrides
    listing("C:\\");
    ASSERT_TRUE(readAheadReaches(3)) << "the worker never read ahead";
    listing("C:\\HIDDEN~1\\");
    listing("C:\\BETALO~1\\");
    Lines alpha = listing("C:\\ALPHA\\");
    Lines afresh = listingAfresh("C:\\ALPHA\\");
    chmod(host("alpha").c_str(), 0755);
    EXPECT_EQ(afresh, (Lines{"C:\\ALPHA\\ ends " + std::to_string(kAccessDenied)}));
    EXPECT_EQ(alpha, afresh);
}

// The workers of the file services: none takes the break or the ending signals, which go to the
// program's thread (the faults cannot be blocked and are left alone), and once nothing is left
// to read they sleep, so that an idle program costs no processor time.
TEST_F(ReadAheadTest, TheWorkersBlockTheProgramsSignalsAndSleepWhenNothingIsLeft) {
    std::vector<std::string> directories;
    walk(directories);
    // The workers go by their name: a sanitizer may run a thread of its own beside them.
    auto workerTasks = [] {
        std::vector<std::string> tasks;
        DIR* dir = opendir("/proc/self/task");
        while (const dirent* task = dir != nullptr ? readdir(dir) : nullptr) {
            std::string name;
            if (task->d_name[0] != '.') std::getline(std::ifstream(std::string("/proc/self/task/") + task->d_name + "/comm"), name);
            if (name == kWorkerThreadName) tasks.push_back(task->d_name);
        }
        if (dir != nullptr) closedir(dir);
        return tasks;
    };
    // utime and stime, fields 14 and 15 of the task's stat (the name in field 2 has no blank).
    auto processorTicks = [](const std::string& task) {
        std::ifstream stat("/proc/self/task/" + task + "/stat");
        std::string field;
        long ticks = 0;
        for (int i = 1; i <= 15 && stat >> field; ++i) ticks += i >= 14 ? std::stol(field) : 0;
        return ticks;
    };
    std::vector<std::string> tasks = workerTasks();
    ASSERT_FALSE(tasks.empty());
    for (const std::string& task : tasks) {
        std::ifstream status("/proc/self/task/" + task + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("SigBlk:", 0) != 0) continue;
            unsigned long long blocked = std::stoull(line.substr(7), nullptr, 16);
            auto has = [blocked](int signal) { return (blocked >> (signal - 1) & 1) != 0; };
            EXPECT_TRUE(has(SIGINT) && has(SIGTERM) && has(SIGHUP) && has(SIGWINCH) && has(SIGCONT)) << line;
            EXPECT_FALSE(has(SIGSEGV) || has(SIGBUS) || has(SIGFPE)) << line;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the last listings let go
    std::vector<long> before;
    for (const std::string& task : tasks) before.push_back(processorTicks(task));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (std::size_t i = 0; i < tasks.size(); ++i) EXPECT_EQ(processorTicks(tasks[i]), before[i]) << tasks[i];
}

// Among directories of many entries the workers' naming binds the walk, and once the listings
// taken prove big a worker for each further core joins; among small ones the read-ahead keeps as
// many workers as the other services.
TEST_F(ReadAheadTest, WorkersJoinOnlyOnceTheDirectoriesTakenAreBig) {
    std::vector<std::string> made{""};
    for (int d = 0; d < 20; ++d) {
        made.push_back("many" + std::to_string(10 + d));
        makeDirectory(made.back());
        for (int f = 0; f < 3; ++f) makeFile(made.back() + "/file" + std::to_string(f) + ".txt");
    }
    auto walkUntilTaken = [this, &made](std::size_t files) {
        for (const std::string& d : made) {
            for (std::size_t f = 3; f < files && !d.empty(); ++f) makeFile(d + "/file" + std::to_string(f) + ".txt");
        }
        settle(made);
        std::vector<std::string> directories;
        for (int attempt = 0; attempt < 10; ++attempt) {
            mapDriveC();
            walk(directories);
            if (readAheadListingsTaken() >= 20) return true;  // a loaded machine may keep the workers waiting
        }
        return false;
    };
    ASSERT_TRUE(walkUntilTaken(3)) << "else this test proves nothing";
    EXPECT_EQ(workerSignalStacks(), workerCount()) << "directories of 3 files";
    ASSERT_TRUE(walkUntilTaken(400)) << "else this test proves nothing";
    EXPECT_EQ(workerSignalStacks(), workerCount(kMostReadAheadWorkers)) << "directories of 400 files";
}

}  // namespace
}  // namespace zelkor::test
