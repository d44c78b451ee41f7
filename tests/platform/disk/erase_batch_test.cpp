// The batch erase: files started one after the other come back finished in the same order, each
// with the code (and the reason) eraseFile would give it, however many are in flight.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <dirent.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/disk/disk.h"
#include "platform/disk/disk_fixture.h"
#include "platform/disk/drives.h"
#include "platform/disk/worker_threads.h"
#include "support/descriptor_limit.h"
#include "support/file_calls_recorder.h"

namespace zelkor::test {
namespace {

using namespace zelkor::platform;

// Sets or clears the append-only flag of a directory: as root its names cannot be removed then.
bool appendOnly(const std::string& directory, bool on) {
    int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    bool done = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0) close(fd);
    return done;
}

class EraseBatchTest : public DiskTest {
protected:
    // The files of the named directories, F0000.TXT on, count in each, and their DOS paths,
    // taken round and round the directories as a list in name order takes them.
    std::vector<std::string> makeFiles(const std::vector<std::string>& directories, int count) {
        std::vector<std::string> paths;
        for (const std::string& d : directories) {
            if (!d.empty()) makeDirectory(d);
        }
        for (int i = 0; i < count; ++i) {
            for (const std::string& d : directories) {
                char name[16];
                std::snprintf(name, sizeof name, "F%04d.TXT", i);
                makeFile(d.empty() ? name : d + "/" + name);
                paths.push_back("C:\\" + (d.empty() ? "" : d + "\\") + name);
            }
        }
        return paths;
    }

    // Erases the files as the deletion does, each started as soon as the batch takes it, and
    // wiped first with wipe; their codes, and the reasons of those refused, in order ("wiped"
    // for each file wiped and erased).
    static std::vector<std::string> eraseAll(const std::vector<std::string>& paths, const WipeRecords* wipe = nullptr) {
        std::vector<std::string> outcomes;
        std::size_t next = 0;
        while (outcomes.size() < paths.size()) {
            while (next < paths.size() && startErase(paths[next], nullptr, wipe)) ++next;
            WipeDone wiped = WipeDone::notAsked;
            std::int16_t code = finishErase(&wiped);
            std::string outcome = wiped == WipeDone::wiped ? "wiped" : wiped == WipeDone::failed ? "wipe failed " : "";
            outcome += code == kDosOk ? (outcome.empty() ? "erased" : "")
                                      : std::to_string(code) + " " + std::string(failureReason(code));
            outcomes.push_back(outcome);
        }
        return outcomes;
    }
};

// The record of a test's wipes, written once for each 2048 bytes of a file and one more.
const std::uint8_t kRecord[2048] = {'r', 'e', 'c', 'o', 'r', 'd'};
std::uint64_t recordsFor(std::uint64_t length) { return length / sizeof kRecord + 1; }
const WipeRecords kWipe{kRecord, sizeof kRecord, recordsFor};

std::size_t openDescriptors() {
    std::size_t count = 0;
    DIR* fds = opendir("/proc/self/fd");
    for (dirent* e; fds != nullptr && (e = readdir(fds)) != nullptr;) count += e->d_name[0] != '.';
    if (fds != nullptr) closedir(fds);
    return count - 1;  // the listing's own
}

TEST_F(EraseBatchTest, FilesAreFinishedInTheOrderStartedWithTheirOwnCodesAndReasons) {
    if (geteuid() != 0) GTEST_SKIP() << "an append-only directory needs the superuser";
    // Three directories' files, taken round and round as a list in name order takes them, with
    // the refusals spread over more than one batch.
    struct File {
        std::string path;
        std::int16_t code;
        std::string reason;
    };
    std::vector<File> files;
    makeDirectory("A");
    makeDirectory("B");
    makeDirectory("LOCKED");
    makeDirectory("A/SUB");
    for (int i = 0; i < 3 * static_cast<int>(kMostErasesInFlight); ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%03d.TXT", i);
        std::string directory = i % 50 == 7 ? "LOCKED" : i % 2 == 0 ? "A" : "B";
        makeFile(directory + "/" + name, "x");
        bool refused = directory == "LOCKED";
        files.push_back({"C:\\" + directory + "\\" + name, refused ? kAccessDenied : kDosOk,
                         refused ? std::strerror(EPERM) : ""});
    }
    files.insert(files.begin() + 20, File{"C:\\A\\SUB", kAccessDenied, "a directory"});
    files.insert(files.begin() + 100, File{"C:\\B\\NEVER.TXT", kFileNotFound, ""});
    ASSERT_TRUE(appendOnly(host("LOCKED"), true)) << "no append-only directory here";

    std::vector<std::int16_t> codes;
    std::vector<std::string> reasons;
    std::size_t next = 0;
    while (codes.size() < files.size()) {
        while (next < files.size() && startErase(files[next].path)) ++next;
        EXPECT_TRUE(next == files.size() || erasesInFlight() == kMostErasesInFlight);
        std::int16_t code = finishErase();
        codes.push_back(code);
        reasons.push_back(code == kDosOk || code == kFileNotFound ? "" : std::string(failureReason(code)));
    }
    appendOnly(host("LOCKED"), false);

    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(codes[i], files[i].code) << files[i].path;
        EXPECT_EQ(reasons[i], files[i].reason) << files[i].path;
    }
    EXPECT_EQ(hostEntries("A"), std::vector<std::string>{"SUB"});
    EXPECT_TRUE(hostEntries("B").empty());
    EXPECT_EQ(hostEntries("LOCKED").size(), 4u);
    // An erased name finds nothing any more; a refused one still names its file.
    EXPECT_EQ(names("C:\\A\\F000.TXT", 63), std::vector<std::string>{});
    EXPECT_EQ(names("C:\\LOCKED\\F007.TXT", 63), std::vector<std::string>{"F007.TXT"});
}

bool hostGivesNoThread(std::vector<std::thread>& /*workers*/, std::function<void()> /*run*/) { return false; }

// Every descriptor the batch opens for a file it gives back: 600 files, more than the limit
// lets the process hold at once, all erased, and as many descriptors open afterwards as before;
// by the workers, and by the program itself on a host that gives it no thread.
TEST_F(EraseBatchTest, FilesBeyondTheDescriptorLimitAreErasedAndEveryDescriptorComesBack) {
    const struct {
        const char* what;
        ThreadMaker threads;
    } cases[] = {{"by the workers", nullptr}, {"by the program, the host giving no thread", hostGivesNoThread}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useThreadMaker(c.threads);
        const std::string a = std::string("A") + (c.threads != nullptr ? "1" : "0");
        const std::string b = std::string("B") + (c.threads != nullptr ? "1" : "0");
        const std::vector<std::string> paths = makeFiles({"", a, b}, 200);
        const std::size_t before = openDescriptors();
        std::vector<std::string> outcomes;
        {
            DescriptorLimit limit(256);
            outcomes = eraseAll(paths);
        }
        EXPECT_EQ(outcomes, std::vector<std::string>(paths.size(), "erased"));
        EXPECT_TRUE(hostEntries(a).empty());
        EXPECT_TRUE(hostEntries(b).empty());
        // The kept directories' descriptors go with the drives' mapping; the batch keeps none.
        unmapAllDrives();
        mapDriveC();
        EXPECT_EQ(openDescriptors(), before);
    }
    useThreadMaker(nullptr);
}

// Short of descriptors the batch waits for the files in flight, which hold them, and goes on
// with fewer: every file is erased where the process has a few to spare, also when its limit
// is high and the descriptors are held elsewhere. With none to spare the root's files are still
// erased (its descriptor is the drive's), and each file of a subdirectory, which needs one of
// its own, is refused for want of them. A wipe holds its file open as well, and opens it through
// a descriptor more, which it closes once the file is open for writing: with three to spare (the
// directory, that descriptor and the file) every file is wiped and erased all the same. Two would
// do only where the program held a descriptor it can give back, such as its directory watches.
TEST_F(EraseBatchTest, ShortOfDescriptorsTheFilesInFlightFinishFirstAndTheRestFollow) {
    struct Case {
        int spare;
        bool heldElsewhere;  // under a limit of 64, every descriptor but the spare ones held
        bool wiping = false;
    } cases[] = {{0, false}, {2, false}, {4, false}, {8, false}, {3, true}, {3, false, true}, {4, false, true}, {3, true, true}};
    // The workers (the wipes have more) start before any limit is lowered: under the sanitizers
    // the type check of a thread's start needs a descriptor (support/descriptor_limit.h), and a
    // start is no subject here.
    EXPECT_EQ(eraseAll(makeFiles({"WARM"}, 1)), std::vector<std::string>{"erased"});
    EXPECT_EQ(eraseAll(makeFiles({"WARMWIPE"}, 1), &kWipe), std::vector<std::string>{"wiped"});
    for (const Case& c : cases) {
        SCOPED_TRACE("spare descriptors: " + std::to_string(c.spare) + (c.heldElsewhere ? ", the rest held" : "") +
                     (c.wiping ? ", wiping" : ""));
        std::vector<std::string> directories{""};
        for (int d = 0; d < 9; ++d) {
            directories.push_back("D" + std::to_string(c.spare) + std::to_string(c.heldElsewhere) +
                                  std::to_string(c.wiping) + std::to_string(d));
        }
        const std::vector<std::string> paths = makeFiles(directories, c.wiping ? 20 : 100);
        std::vector<std::string> outcomes;
        std::vector<int> held;
        {
            DescriptorLimit limit(c.heldElsewhere ? 64 : limitWithSpare(c.spare));
            if (c.heldElsewhere) {
                for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held.push_back(fd);
                for (int i = 0; i < c.spare; ++i) {
                    close(held.back());
                    held.pop_back();
                }
            }
            outcomes = eraseAll(paths, c.wiping ? &kWipe : nullptr);
        }
        for (int fd : held) close(fd);
        std::vector<std::string> expected;
        for (const std::string& path : paths) {
            bool inRoot = path.find('\\', 3) == std::string::npos;
            expected.push_back(c.wiping ? "wiped" : c.spare > 0 || inRoot ? "erased" : "4 too many open files");
        }
        EXPECT_EQ(outcomes, expected);
    }
}

// The wipes in flight hold no more records not written yet than the batch's share (64 MiB), a
// larger file alone excepted: files of 4 MiB are never more than fifteen at once, and they do
// run side by side. Each is overwritten whole, in place, and then erased.
TEST_F(EraseBatchTest, WipesInFlightHoldNoMoreRecordsNotWrittenYetThanTheirShare) {
    constexpr std::size_t kFiles = 24, kSize = std::size_t{4} << 20;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < kFiles; ++i) {
        const std::string name = "BIG" + std::to_string(i) + ".DAT";
        makeFile(name, std::string(kSize, 'o'));
        paths.push_back("C:\\" + name);
    }
    const std::size_t wipeBytes = recordsFor(kSize) * sizeof kRecord;
    std::mutex lock;
    std::map<std::string, std::size_t> handedToWrite;  // by host path, as each write begins
    std::size_t mostOpen = 0;
    FileCallsRecorder recorder;
    recorder.beforeEachWrite([&](const std::string& path, std::string_view bytes) {
        // The wipes in flight: each holds its file open from its start to its close (and one
        // being opened holds it twice a moment). A file whose last records are on their way is
        // only finishing (its sync and close): it holds nothing not written.
        std::set<std::string> open;
        DIR* fds = opendir("/proc/self/fd");
        for (dirent* e; fds != nullptr && (e = readdir(fds)) != nullptr;) {
            char target[4096];
            const std::string link = std::string("/proc/self/fd/") + e->d_name;
            ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
            std::string file = n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
            if (file.rfind(drive + "/BIG", 0) == 0) open.insert(file);
        }
        if (fds != nullptr) closedir(fds);
        std::lock_guard<std::mutex> hold(lock);
        std::size_t unwritten = 0;
        for (const std::string& file : open) {
            auto it = handedToWrite.find(file);
            if (it == handedToWrite.end() || it->second < wipeBytes) ++unwritten;
        }
        mostOpen = std::max(mostOpen, unwritten);
        handedToWrite[path] += bytes.size();
    });
    EXPECT_EQ(eraseAll(paths, &kWipe), std::vector<std::string>(kFiles, "wiped"));
    EXPECT_LE(mostOpen, kMostUnwrittenWipe / wipeBytes);
    EXPECT_GE(mostOpen, 2u);
    EXPECT_TRUE(hostEntries("").empty());
    EXPECT_EQ(recorder.bytesWrittenTo(".DAT"), static_cast<long long>(kFiles * wipeBytes));
}

}  // namespace
}  // namespace zelkor::test
