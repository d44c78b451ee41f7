// The read-ahead on a file system whose clock ticks once a second (ext4 with 128-byte inodes,
// ext3, some NFS and FAT mounts): a change within the tick of a directory's last change leaves
// its times as they were, so no wait after the last change tells that a listing read ahead is
// still what the directory holds. A directory whose modification and change times are both
// whole seconds is therefore always read by the program itself.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "platform/disk/disk.h"
#include "platform/disk/drives.h"
#include "platform/disk/readahead_fixture.h"
#include "support/loop_image.h"

namespace zelkor::test {
namespace {

using namespace zelkor::platform;

bool holds(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A clock of whole seconds that has not ticked since the fixture's directories were made an
// hour ago: every change the test makes falls within its one tick.
std::int64_t frozenSecond = 0;
statx_timestamp frozenWholeSecond(const statx_timestamp& /*reported*/) {
    statx_timestamp kept{};
    kept.tv_sec = frozenSecond;
    return kept;
}

TEST_F(ReadAheadTest, OnAClockOfWholeSecondsAFileAddedAfterTheReadIsListed) {
    frozenSecond = time(nullptr) - 3600;
    DirectoryClockForTests clock(frozenWholeSecond);
    mapDriveC();
    listing("C:\\");  // queues HIDDEN~1, BETALO~1 and ALPHA
    ASSERT_TRUE(readAheadReaches(3)) << "the workers never read ahead";
    makeFile("alpha/new.txt", "new");  // within the same tick: the directory's times stay
    std::uint32_t takenBefore = readAheadListingsTaken();
    listing("C:\\HIDDEN~1\\");
    listing("C:\\BETALO~1\\");
    Lines alpha = listing("C:\\ALPHA\\");
    EXPECT_EQ(readAheadListingsTaken(), takenBefore);
    EXPECT_TRUE(holds(alpha, "C:\\ALPHA\\NEW.TXT 32 3"));
    EXPECT_EQ(alpha, listingAfresh("C:\\ALPHA\\"));
}

// Nanoseconds since the start of the current second, and that second.
std::int64_t intoTheSecond(std::time_t& second) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    second = now.tv_sec;
    return now.tv_nsec;
}

// Sleeps until the given point of the next second (past the file system's clock, which lags the
// real one by up to a tick of the kernel's), and returns that second.
std::time_t nextSecondAt(std::chrono::milliseconds into) {
    std::time_t second = 0;
    std::int64_t nanoseconds = intoTheSecond(second);
    std::this_thread::sleep_for(std::chrono::nanoseconds(1'000'000'000 - nanoseconds) + into);
    return second + 1;
}

void sleepUntil(std::time_t second, std::chrono::milliseconds into) {
    std::time_t now = 0;
    std::int64_t nanoseconds = intoTheSecond(now);
    if (now != second) return;
    std::chrono::nanoseconds left = into - std::chrono::nanoseconds(nanoseconds);
    if (left.count() > 0) std::this_thread::sleep_for(left);
}

// The fault as it was met: on ext4 made with 128-byte inodes, a directory read ahead past the
// settle window after its last change, then given a file within the same second. Each round
// has a drive of its own (one directory D below its root), so that D is the one directory read
// ahead; a round whose file came in the next second shows nothing and is not counted.
TEST_F(DiskTest, OnExt4WithSmallInodesAFileAddedInTheSecondOfTheReadIsListed) {
    LoopImage image(drive, "-I 128", 16);
    if (!image.valid()) GTEST_SKIP() << image.reason();
    int rounds = 0;
    for (int round = 0; round < 12 && rounds < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string own = "round" + std::to_string(round);
        std::time_t second = nextSecondAt(std::chrono::milliseconds(20));
        makeDirectory(own);
        makeDirectory(own + "/d");
        makeFile(own + "/d/old.txt", "old");
        struct stat st {};
        ASSERT_EQ(stat(host(own + "/d").c_str(), &st), 0);
        if (st.st_mtim.tv_nsec != 0 || st.st_ctim.tv_nsec != 0) GTEST_SKIP() << "the image's clock keeps nanoseconds";
        if (st.st_mtim.tv_sec != second) continue;
        sleepUntil(second, std::chrono::milliseconds(250));  // past the settle window
        unmapAllDrives();
        std::string error;
        ASSERT_TRUE(mapDrive(3, host(own), error)) << error;
        listingLines("C:\\");  // queues D
        ASSERT_TRUE(readAheadReaches(1)) << "the workers never read ahead";
        makeFile(own + "/d/new.txt", "new");
        ASSERT_EQ(stat(host(own + "/d").c_str(), &st), 0);
        if (st.st_mtim.tv_sec != second) continue;  // the clock ticked: the change shows
        ++rounds;
        EXPECT_TRUE(holds(listingLines("C:\\D\\"), "C:\\D\\NEW.TXT 32 3"));
    }
    unmapAllDrives();  // nothing of the image held open as it is unmounted
    if (rounds == 0) GTEST_SKIP() << "no round fitted in one second on this machine";
}

}  // namespace
}  // namespace zelkor::test
