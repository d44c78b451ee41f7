/*
 * Turns directory searches into lines of text that tests compare whole, and builds the drive those
 * tests list. HeldRead stops one worker in the read hook: the worker and the test's thread share
 * its flags under one mutex and wake each other through one condition variable. The hook has to be
 * in place before the listing that queues the directory; the test then waits for the hold, makes
 * its change and lets go.
 */
#include "platform/disk/readahead_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <thread>
#include <utility>

#include "platform/disk/disk.h"
#include "platform/disk/drives.h"

namespace zelkor::test {

using namespace zelkor::platform;

// The closing line carries the code, so a failed search differs from an empty one: a missing
// directory gives only "ends 3", a complete listing finishes with "ends 18". Found is added to,
// not cleared, and takes neither "." nor "..", which would keep a walk going round.
Lines listingLines(const std::string& directory, std::vector<std::string>* found) {
    Lines lines;
    SearchRecord record;
    std::int16_t code = findFirst(directory + "*.*", 63, record);
    for (; code == kDosOk; code = findNext(record)) {
        std::string name = record.name.str();
        lines.push_back(directory + name + " " + std::to_string(record.attribute()) + " " +
                        std::to_string(record.size()));
        if (found && record.isDirectory() && name != "." && name != "..") found->push_back(directory + name + "\\");
    }
    lines.push_back(directory + " ends " + std::to_string(code));
    return lines;
}

// Polls 500 times at 10 ms, so gives up after about five seconds; more than count also passes.
bool readAheadReaches(std::size_t count) {
    for (int i = 0; i < 500 && readAheadListingsReady() < count; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return readAheadListingsReady() >= count;
}

namespace {

// The hook is a static function with no object passed to it, so one HeldRead may exist at a time.
HeldRead* heldRead = nullptr;  // the one a hook call goes to

}  // namespace

HeldRead::HeldRead(std::string hostPath, const std::string& driveDirectory) : hostPath_(std::move(hostPath)) {
    struct stat st {};
    EXPECT_EQ(stat(driveDirectory.c_str(), &st), 0);
    device_ = st.st_dev;
    inode_ = st.st_ino;
    // Set before the hook, which follows it unchecked.
    heldRead = this;
    setInReadHookForTests(hold);
}

HeldRead::~HeldRead() {
    // First, since a worker still waiting in the hook could not be stopped.
    letGo();
    unmapAllDrives();  // the workers stopped: none is inside the hook
    setInReadHookForTests(nullptr);
    heldRead = nullptr;
}

void HeldRead::hold(std::string_view hostPath, int rootFd) {
    HeldRead& h = *heldRead;
    std::unique_lock<std::mutex> hold(h.lock_);
    // held_ stays set, so a second read of the same directory passes through.
    if (h.held_ || hostPath != h.hostPath_) return;
    h.held_ = true;
    h.changed_.notify_all();
    // Waiting releases the lock, which letGo needs; if letGo came first, the worker goes straight
    // on.
    h.changed_.wait(hold, [&h] { return h.free_; });
    struct stat st {};
    // A descriptor number closed meanwhile fails fstat, and one reused shows another device or
    // inode.
    h.rootWasTheDrive_ = fstat(rootFd, &st) == 0 && st.st_dev == h.device_ && st.st_ino == h.inode_;
    h.left_ = true;
    h.changed_.notify_all();
}

bool HeldRead::waitUntilHeld() {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, std::chrono::seconds(20), [this] { return held_; });
}

void HeldRead::letGo() {
    std::lock_guard<std::mutex> hold(lock_);
    free_ = true;
    changed_.notify_all();
}

bool HeldRead::waitUntilLeft() {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, std::chrono::seconds(20), [this] { return left_; });
}

bool HeldRead::rootWasTheDrive() {
    std::lock_guard<std::mutex> hold(lock_);
    return rootWasTheDrive_;
}

void ReadAheadTest::SetUp() {
    DiskTest::SetUp();
    makeFile("root.txt", "r");
    makeFile("Root File With A Long Name.txt", "long");
    makeDirectory("alpha");
    makeDirectory("Beta Long Name");
    makeDirectory(".hidden");
    makeLink("tosub", "alpha");
    makeLink("away", outside);
    makeFile(outside + "/secret.txt", "secret");
    makeFile("alpha/one.txt", "1");
    makeFile("alpha/Long File Name.txt", "22");
    makeFile("alpha/long file name 2.txt", "333");
    makeLink("alpha/up", "..");
    makeDirectory("alpha/deep");
    makeFile("alpha/deep/bottom.dat", "bottom");
    makeDirectory("alpha/gone");
    makeFile("alpha/gone/lost.txt");
    makeDirectory("alpha/locked");
    makeFile("Beta Long Name/x.txt", "x");
    makeFile("Beta Long Name/y.txt", "y");
    makeDirectory("Beta Long Name/inner");
    makeFile(".hidden/h.txt");
    // Last, as each entry made above renews its directory's modification time.
    settle({"", "alpha", "Beta Long Name", ".hidden", "alpha/deep", "alpha/gone", "alpha/locked",
            "Beta Long Name/inner"});
}

void ReadAheadTest::settle(const std::vector<std::string>& directories) {
    timespec past[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    for (const std::string& d : directories) {
        // Sets back access and modification times only; the change time becomes the present.
        ASSERT_EQ(utimensat(AT_FDCWD, (drive + "/" + d).c_str(), past, AT_SYMLINK_NOFOLLOW), 0) << d;
    }
}

Lines ReadAheadTest::walk(std::vector<std::string>& directories) {
    Lines lines;
    directories = {"C:\\"};
    for (std::size_t i = 0; i < directories.size(); ++i) {
        // A copy, because listing appends to directories and may move its strings while still
        // reading the path.
        std::string path = directories[i];  // the table grows while it is listed
        Lines one = listing(path, &directories);
        lines.insert(lines.end(), one.begin(), one.end());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return lines;
}

Lines ReadAheadTest::listingAfresh(const std::string& path) {
    mapDriveC();
    return listing(path);
}

}  // namespace zelkor::test
