// The secure wipe seen through descriptors opened before it: the erased files' data blocks hold
// the wipe records, not the old contents.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "fileops/secure_wipe.h"
#include "platform/disk/disk.h"
#include "platform/disk/drives.h"
#include "platform/machine/console.h"
#include "platform/machine/machine_services.h"
#include "support/fixture_tree.h"
#include "support/loop_image.h"
#include "support/program_run.h"
#include "support/program_state.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

constexpr std::size_t kRecord = 2048;

std::string readAll(int fd) {
    std::string data;
    char buffer[8192];
    off_t at = 0;
    for (ssize_t n; (n = pread(fd, buffer, sizeof buffer, at)) > 0; at += n) data.append(buffer, static_cast<std::size_t>(n));
    return data;
}

// The record a fresh machine's random sequence gives: 2048 codes 32 + randomBelow(25).
std::string expectedRecord() {
    platform::resetRandom();
    std::string record(kRecord, ' ');
    for (char& c : record) c = static_cast<char>(32 + platform::randomBelow(25));
    return record;
}

TEST(SecureWipe, EachFileIsOverwrittenInPlaceWithSizeDiv2048PlusOneRecordsThenErased) {
    FixtureTree tree;
    const std::map<std::string, std::size_t> sizes = {
        {"Z0.BIN", 0}, {"Z2047.BIN", 2047}, {"Z2048.BIN", 2048}, {"SUB/Z10000.BIN", 10000}, {"Z1M.BIN", 1 << 20},
    };
    for (const auto& [path, size] : sizes) tree.sizedFile(path, size);
    tree.file("KEEP.TXT");
    std::map<std::string, int> held;
    Script script;
    script.type(" ");
    scanDrive(script);
    script.type("FMS").escape().escape();  // secure mode
    search(script, 'F', {"Z"});
    tagLists(script, "A");
    script.type("FD").act([&] {
        for (const auto& [path, size] : sizes) held[path] = open(tree.hostPath(path).c_str(), O_RDONLY);
    }).shot("question").type("Y").escape();
    RunResult run = runToExit(script, driveC(tree.root()));

    EXPECT_TRUE(rowMatches(run.shot("question"), 24, {
        blanks(20, 0x17), {"└─────────", 0x74}, {"WARNING-Secure Mode is set", 0x74}, {"─────────┘", 0x74},
        blanks(1, 0x07), blanks(10, 0x17), blanks(3, 0x11)}));
    const std::string record = expectedRecord();
    for (const auto& [path, size] : sizes) {
        int fd = held[path];
        ASSERT_GE(fd, 0) << path;
        EXPECT_FALSE(tree.exists(path)) << path;
        std::string data = readAll(fd);
        close(fd);
        ASSERT_EQ(data.size(), (size / kRecord + 1) * kRecord) << path;
        for (std::size_t at = 0; at < data.size(); at += kRecord) {
            ASSERT_EQ(data.substr(at, kRecord), record) << path << " record at " << at;
        }
    }
    for (char c : record) {
        ASSERT_GE(c, 32);
        ASSERT_LE(c, 56);
    }
    EXPECT_EQ(tree.contents("KEEP.TXT"), "contents of KEEP.TXT");
}

// A file past 4 GiB is shown with the capped size, but its wipe covers its whole length by the
// same rule. The file is sparse, so that the test needs no space: the count of records the wipe
// writes is what it takes from the file as opened, where a wipe of that many gigabytes is not a
// test.
TEST(SecureWipe, AFilePast4GiBIsCoveredWholeByTheRecordRule) {
    FixtureTree tree;
    tree.file("BIG.DAT", "");
    const std::uint64_t size = (std::uint64_t{4} << 30) + 6 * 1024;
    if (truncate(tree.hostPath("BIG.DAT").c_str(), static_cast<off_t>(size)) != 0) {
        GTEST_SKIP() << "no sparse file past 4 GiB here: " << std::strerror(errno);
    }
    std::string error;
    platform::unmapAllDrives();
    ASSERT_TRUE(platform::mapDrive(3, tree.root(), error)) << error;
    platform::SearchRecord found;
    ASSERT_EQ(platform::findFirst("C:\\BIG.DAT", 63, found), platform::kDosOk);
    EXPECT_EQ(found.size(), 4'294'967'295u);
    platform::RecordFile* file = nullptr;
    ASSERT_EQ(platform::createRecordFile("C:\\BIG.DAT", fileops::kWipeRecordSize, file), platform::kDosOk);
    EXPECT_EQ(fileops::wipeRecordCount(platform::recordFileOldLength(file)), size / kRecord + 1);
    platform::closeRecordFile(file);
    platform::unmapAllDrives();
}

TEST(SecureWipe, AHardLinkedFileIsErasedByNameAndItsOtherNameKeepsItsContents) {
    FixtureTree tree;
    tree.file("LINKED.DAT", "shared data");
    tree.file("SUB/PLAIN.DAT", "plain data");
    ASSERT_EQ(link(tree.hostPath("LINKED.DAT").c_str(), tree.hostPath("OTHER.NAM").c_str()), 0);
    Script script;
    script.type(" ");
    scanDrive(script);
    script.type("FMS").escape().escape();
    search(script, 'E', {"DAT"});
    tagLists(script, "A");
    deleteTagged(script, "Y");
    RunResult run = runToExit(script, driveC(tree.root()));
    EXPECT_FALSE(tree.exists("LINKED.DAT"));
    EXPECT_FALSE(tree.exists("SUB/PLAIN.DAT"));
    EXPECT_EQ(tree.contents("OTHER.NAM"), "shared data");
}

// How often marker occurs in the file at path, read whole.
std::size_t occurrences(const std::string& path, const std::string& marker) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string data = bytes.str();
    std::size_t count = 0;
    for (std::size_t at = data.find(marker); at != std::string::npos; at = data.find(marker, at + marker.size())) ++count;
    return count;
}

// What the wipe is for, seen on the disk itself: a file of marker lines on an ext4 of its own,
// wiped and erased; once the file system is unmounted, its image holds none of them. The
// records reach the disk only because they are synced before the file goes: the host drops
// the pages of a file erased before they were written, and the old blocks keep what they held.
TEST(SecureWipe, TheOldContentsAreGoneFromTheDiskItself) {
    FixtureTree mountPoint;
    LoopImage disk(mountPoint.root(), "", 16);
    if (!disk.valid()) GTEST_SKIP() << "no ext4 of its own here: " << disk.reason();
    const std::string marker = "zelkor wipe marker line";
    std::string lines;
    for (int i = 0; i < 2730; ++i) lines += marker + " " + std::to_string(100000 + i) + "\n";
    {
        const std::string path = mountPoint.hostPath("MARKERS.TXT");
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
        ASSERT_EQ(fsync(fd), 0);
        close(fd);
    }
    ASSERT_EQ(occurrences(disk.image(), marker), 2730u) << "the marker lines are on the disk before the wipe";
    Script script;
    script.type(" ");
    scanDrive(script);
    script.type("FMS").escape().escape();
    search(script, 'F', {"MARKERS"});
    tagLists(script, "A");
    deleteTagged(script, "Y");
    RunResult run = runToExit(script, driveC(mountPoint.root()));
    platform::unmapAllDrives();  // the drive's descriptors keep the file system busy

    EXPECT_FALSE(mountPoint.exists("MARKERS.TXT"));
    ASSERT_EQ(disk.unmount(), "");
    EXPECT_EQ(occurrences(disk.image(), marker), 0u);
}

TEST(SecureWipe, NormalModeLeavesTheDataAlone) {
    FixtureTree tree;
    tree.file("Z.BIN", "old contents");
    int fd = -1;
    Script script;
    script.type(" ");
    scanDrive(script);
    search(script, 'F', {"Z"});
    tagLists(script, "A");
    script.type("FD").act([&] { fd = open(tree.hostPath("Z.BIN").c_str(), O_RDONLY); })
        .shot("question").type("Y").escape();
    RunResult run = runToExit(script, driveC(tree.root()));
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(tree.exists("Z.BIN"));
    EXPECT_EQ(readAll(fd), "old contents");
    close(fd);
    EXPECT_TRUE(rowMatches(run.shot("question"), 24, {
        blanks(20, 0x17), {"└────────────────────────────────────────────┘", 0x74}, blanks(1, 0x07),
        blanks(10, 0x17), blanks(3, 0x11)}));
}

}  // namespace
}  // namespace zelkor::test
