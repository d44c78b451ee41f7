// The batch erase: files started one after the other come back finished in the same order, each
// with the code (and the reason) eraseFile would give it, however many are in flight.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/disk/disk.h"
#include "platform/disk/disk_fixture.h"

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

class EraseBatchTest : public DiskTest {};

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

}  // namespace
}  // namespace zelkor::test
