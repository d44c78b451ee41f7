// Record files (the secure wipe), text files, attribute changes and erasing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <string>
#include <vector>

#include "platform/disk/disk.h"
#include "platform/disk/disk_fixture.h"

namespace zelkor::test {
namespace {

using namespace zelkor::platform;

constexpr std::uint16_t kRecord = 2048;

// Writes count records of one character through the record file services.
std::int16_t wipe(const std::string& path, int count, char fill = 'B') {
    RecordFile* file = nullptr;
    std::int16_t code = createRecordFile(path, kRecord, file);
    if (code != kDosOk) return code;
    std::vector<std::uint8_t> record(kRecord, static_cast<std::uint8_t>(fill));
    for (int i = 0; i < count; ++i) EXPECT_EQ(writeRecord(file, record.data()), kDosOk);
    return closeRecordFile(file);
}

ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Makes writes beyond a few kilobytes fail, as a full disk would, while it lives.
struct FullDisk {
    rlimit saved{};
    explicit FullDisk(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FullDisk() { setrlimit(RLIMIT_FSIZE, &saved); }
};

TEST_F(DiskTest, ARecordFileRewritesTheFileInPlaceThenCutsItToTheLengthWritten) {
    makeFile("victim.dat", std::string(5000, 'A'));
    ino_t before = inodeOf(host("victim.dat"));
    int held = open(host("victim.dat").c_str(), O_RDONLY);  // sees the very blocks of the file
    ASSERT_GE(held, 0);
    ASSERT_EQ(wipe("C:\\VICTIM.DAT", 3), kDosOk);
    EXPECT_EQ(inodeOf(host("victim.dat")), before);
    std::string seen(8000, '\0');
    ssize_t got = pread(held, seen.data(), seen.size(), 0);
    close(held);
    EXPECT_EQ(got, 3 * kRecord);
    seen.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    EXPECT_EQ(seen, std::string(3 * kRecord, 'B'));

    // Fewer bytes than the file held: the rest is cut away.
    makeFile("longer.dat", std::string(5000, 'A'));
    ASSERT_EQ(wipe("LONGER.DAT", 1), kDosOk);
    EXPECT_EQ(contents("longer.dat"), std::string(kRecord, 'B'));
}

// The physical extents of a file as the file system reports them (FIEMAP, data synced first);
// empty when it does not report them.
std::vector<std::array<std::uint64_t, 3>> extentsOf(const std::string& path) {
    std::vector<std::array<std::uint64_t, 3>> extents;
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return extents;
    constexpr unsigned kMost = 64;
    std::vector<char> buffer(sizeof(fiemap) + kMost * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = kMost;
    if (ioctl(fd, FS_IOC_FIEMAP, map) == 0) {
        for (unsigned i = 0; i < map->fm_mapped_extents; ++i) {
            const fiemap_extent& e = map->fm_extents[i];
            if ((e.fe_flags & (FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DELALLOC)) != 0) return {};
            extents.push_back({e.fe_logical, e.fe_physical, e.fe_length});
        }
    }
    close(fd);
    return extents;
}

// The wipe's whole point: the records land on the blocks that hold the old data. A file cut
// first would get fresh blocks and leave the old ones, data and all, to the free space.
TEST_F(DiskTest, ARecordFileIsWrittenOverTheFilesOwnBlocks) {
    makeFile("victim.dat", std::string(16 * kRecord, 'A'));
    const auto before = extentsOf(host("victim.dat"));
    if (before.empty()) GTEST_SKIP() << "the file system here reports no extents (FIEMAP)";
    ASSERT_EQ(wipe("VICTIM.DAT", 16), kDosOk);
    EXPECT_EQ(contents("victim.dat"), std::string(16 * kRecord, 'B'));
    EXPECT_EQ(extentsOf(host("victim.dat")), before);
}

TEST_F(DiskTest, ARecordFileIsNeverOpenedOnAnythingButASingleLinkedRegularFile) {
    makeFile("shared.dat", "shared data");
    ASSERT_EQ(link(host("shared.dat").c_str(), host("other.dat").c_str()), 0);
    makeFile(outside + "/target.dat", "target data");
    makeLink("link.dat", outside + "/target.dat");
    makeDirectory("sub");
    ASSERT_EQ(mkfifo(host("pipe").c_str(), 0644), 0);
    for (const char* path : {"SHARED.DAT", "OTHER.DAT", "LINK.DAT", "SUB", "PIPE", "C:\\", "SUB\\.."}) {
        RecordFile* file = nullptr;
        EXPECT_EQ(createRecordFile(path, kRecord, file), kAccessDenied) << path;
        EXPECT_EQ(file, nullptr) << path;
    }
    EXPECT_EQ(contents("shared.dat"), "shared data");
    EXPECT_EQ(contents(outside + "/target.dat"), "target data");
    EXPECT_EQ(mode("shared.dat"), 0644u);
    // What the deletion does with a file that did not open: every call answers, nothing breaks.
    static const std::uint8_t kBytes[kRecord] = {};
    EXPECT_EQ(writeRecord(nullptr, kBytes), kInvalidHandle);
    EXPECT_EQ(closeRecordFile(nullptr), kInvalidHandle);
}

// The wipe needs to write a read-only file; it gets the owner's write permission for that time
// only, and its old mode back whatever the wipe's fate.
TEST_F(DiskTest, AReadOnlyRecordFileIsWrittenAndGetsItsModeBackAtTheClose) {
    for (unsigned old : {0444u, 0400u, 0640u}) {
        SCOPED_TRACE(old);
        makeFile("locked.dat", "locked");
        ASSERT_EQ(chmod(host("locked.dat").c_str(), old), 0);
        RecordFile* file = nullptr;
        ASSERT_EQ(createRecordFile("LOCKED.DAT", kRecord, file), kDosOk);
        std::vector<std::uint8_t> record(kRecord, 'W');
        EXPECT_EQ(writeRecord(file, record.data()), kDosOk);
        EXPECT_EQ(closeRecordFile(file), kDosOk);
        EXPECT_EQ(contents("locked.dat"), std::string(kRecord, 'W'));
        EXPECT_EQ(mode("locked.dat"), old);
    }
}

TEST_F(DiskTest, ARecordFileOfANewNameIsCreatedAndAFullDiskIsReported) {
    ASSERT_EQ(wipe("C:\\fresh.dat", 2), kDosOk);
    EXPECT_EQ(contents("fresh.dat"), std::string(2 * kRecord, 'B'));
    EXPECT_EQ(wipe("C:\\NOPE\\fresh.dat", 1), kPathNotFound);

    makeFile("big.dat", "old");
    RecordFile* file = nullptr;
    ASSERT_EQ(createRecordFile("BIG.DAT", kRecord, file), kDosOk);
    std::vector<std::uint8_t> record(kRecord, 'C');
    {
        FullDisk full(3 * kRecord);
        EXPECT_EQ(writeRecord(file, record.data()), kDosOk);
        EXPECT_EQ(writeRecord(file, record.data()), kDosOk);
        EXPECT_EQ(writeRecord(file, record.data()), kDosOk);
        EXPECT_EQ(writeRecord(file, record.data()), kWriteFault);
    }
    EXPECT_EQ(closeRecordFile(file), kDosOk);
    EXPECT_EQ(contents("big.dat"), std::string(3 * kRecord, 'C'));
}

TEST_F(DiskTest, ATextFileHoldsTheLinesAsGivenWithCarriageReturnAndLineFeed) {
    makeFile("report.txt", std::string(500, 'z'));
    TextFile* file = nullptr;
    ASSERT_EQ(createTextFile("C:\\REPORT.TXT", file), kDosOk);
    EXPECT_EQ(writeTextLine(file, "C:\\DOS\\EDIT.COM"), kDosOk);
    EXPECT_EQ(writeTextLine(file, ""), kDosOk);
    EXPECT_EQ(writeTextLine(file, "\xb0\xdb"), kDosOk);  // bytes go out untranslated
    EXPECT_EQ(closeTextFile(file), kDosOk);
    EXPECT_EQ(contents("report.txt"), "C:\\DOS\\EDIT.COM\r\n\r\n\xb0\xdb\r\n");

    // A new name is created as typed, in the current drive's root when relative.
    makeDirectory("sub");
    ASSERT_EQ(createTextFile("Out List.Txt", file), kDosOk);
    EXPECT_EQ(closeTextFile(file), kDosOk);
    ASSERT_EQ(createTextFile("sub/New.txt", file), kDosOk);
    EXPECT_EQ(closeTextFile(file), kDosOk);
    EXPECT_EQ(hostEntries(""), (std::vector<std::string>{"Out List.Txt", "report.txt", "sub"}));
    EXPECT_EQ(hostEntries("sub"), (std::vector<std::string>{"New.txt"}));
}

TEST_F(DiskTest, ATextFileIsNotMadeOfADirectoryALinkOrAReadOnlyFile) {
    makeDirectory("sub");
    makeFile(outside + "/target.txt", "target");
    makeLink("link.txt", outside + "/target.txt");
    makeFile("locked.txt", "locked");
    ASSERT_EQ(chmod(host("locked.txt").c_str(), 0444), 0);
    struct Case {
        const char* path;
        std::int16_t code;
    };
    const std::vector<Case> cases = {
        {"C:\\SUB", kAccessDenied},     {"sub\\", kAccessDenied},        {"C:\\", kAccessDenied},
        {"C:", kAccessDenied},          {"SUB\\.", kAccessDenied},       {"LINK.TXT", kAccessDenied},
        {"LOCKED.TXT", kAccessDenied},  {"C:\\NOPE\\A.TXT", kPathNotFound}, {"*.TXT", kPathNotFound},
        {"A?.TXT", kPathNotFound},
    };
    for (const Case& c : cases) {
        TextFile* file = nullptr;
        EXPECT_EQ(createTextFile(c.path, file), c.code) << c.path;
        EXPECT_EQ(file, nullptr) << c.path;
    }
    EXPECT_EQ(contents(outside + "/target.txt"), "target");
    EXPECT_EQ(contents("locked.txt"), "locked");
    EXPECT_EQ(hostEntries(""), (std::vector<std::string>{"link.txt", "locked.txt", "sub"}));
    EXPECT_EQ(writeTextLine(nullptr, "x"), kInvalidHandle);
    EXPECT_EQ(closeTextFile(nullptr), kInvalidHandle);
}

// A line that does not fit is reported, and so is the whole file at its close, which leaves no
// half of it behind: a new name names nothing again, and an old file stays as it was.
TEST_F(DiskTest, ATextLineThatDoesNotFitIsReportedAndTheCloseRemovesWhatWasWritten) {
    makeFile("old.txt", "old report");
    ASSERT_EQ(chmod(host("old.txt").c_str(), 0640), 0);
    for (const char* path : {"out.txt", "OLD.TXT"}) {
        SCOPED_TRACE(path);
        TextFile* file = nullptr;
        ASSERT_EQ(createTextFile(path, file), kDosOk);
        std::string line(60, 'p');
        {
            FullDisk full(100);
            EXPECT_EQ(writeTextLine(file, line), kDosOk);
            EXPECT_EQ(writeTextLine(file, line), kWriteFault);
            EXPECT_EQ(writeTextLine(file, line), kWriteFault);
        }
        EXPECT_EQ(closeTextFile(file), kWriteFault);
        EXPECT_EQ(hostEntries(""), (std::vector<std::string>{"old.txt"}));
        EXPECT_EQ(contents("old.txt"), "old report");
        EXPECT_EQ(mode("old.txt"), 0640u);
    }
}

// An existing file is replaced whole at the close by a new one that was written beside it, with
// the old one's mode; until then the old one is as it was, and what held it open keeps it. A
// file with other hard links is written in place, so that every name of it sees the new text.
TEST_F(DiskTest, AnExistingTextFileIsReplacedWholeAtTheCloseAndAHardLinkedOneInPlace) {
    makeFile("old.txt", "old report");
    ASSERT_EQ(chmod(host("old.txt").c_str(), 0604), 0);
    ino_t oldInode = inodeOf(host("old.txt"));
    int held = open(host("old.txt").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    TextFile* file = nullptr;
    ASSERT_EQ(createTextFile("C:\\OLD.TXT", file), kDosOk);
    EXPECT_EQ(writeTextLine(file, "C:\\NEW.TXT"), kDosOk);
    EXPECT_EQ(contents("old.txt"), "old report");
    EXPECT_EQ(closeTextFile(file), kDosOk);
    EXPECT_EQ(contents("old.txt"), "C:\\NEW.TXT\r\n");
    EXPECT_EQ(mode("old.txt"), 0604u);
    EXPECT_NE(inodeOf(host("old.txt")), oldInode);
    EXPECT_EQ(hostEntries(""), (std::vector<std::string>{"old.txt"}));
    char seen[32] = {};
    EXPECT_EQ(pread(held, seen, sizeof seen, 0), 10);
    EXPECT_EQ(std::string(seen), "old report");
    close(held);

    makeFile("linked.txt", "old report");
    ASSERT_EQ(link(host("linked.txt").c_str(), host("other.txt").c_str()), 0);
    ino_t linkedInode = inodeOf(host("linked.txt"));
    ASSERT_EQ(createTextFile("LINKED.TXT", file), kDosOk);
    EXPECT_EQ(writeTextLine(file, "new"), kDosOk);
    EXPECT_EQ(closeTextFile(file), kDosOk);
    EXPECT_EQ(inodeOf(host("linked.txt")), linkedInode);
    EXPECT_EQ(contents("other.txt"), "new\r\n");
}

TEST_F(DiskTest, TheReadOnlyBitIsTheOwnersWritePermission) {
    makeFile("file.txt", "x");
    auto mode = [this] {
        struct stat st {};
        lstat(host("file.txt").c_str(), &st);
        return st.st_mode & 07777;
    };
    ASSERT_EQ(chmod(host("file.txt").c_str(), 0664), 0);
    EXPECT_EQ(setFileAttributes("FILE.TXT", kAttrReadOnly | kAttrArchive), kDosOk);
    EXPECT_EQ(mode(), 0464u);
    EXPECT_EQ(find("FILE.TXT", 63).at(0).attribute, kAttrReadOnly | kAttrArchive);
    EXPECT_EQ(setFileAttributes("C:\\file.txt", kAttrHidden | kAttrSystem | kAttrArchive), kDosOk);
    EXPECT_EQ(mode(), 0664u);  // hidden and system have no host form
    EXPECT_EQ(find("FILE.TXT", 63).at(0).attribute, kAttrArchive);
    EXPECT_EQ(setFileAttributes("NOSUCH.TXT", kAttrArchive), kFileNotFound);
    EXPECT_EQ(setFileAttributes("NOPE\\FILE.TXT", kAttrArchive), kPathNotFound);
}

TEST_F(DiskTest, EraseRemovesFilesAndLinksButNeverADirectory) {
    makeFile("file.txt", "x");
    makeFile("locked.txt", "x");
    ASSERT_EQ(chmod(host("locked.txt").c_str(), 0444), 0);
    makeDirectory("sub");
    makeFile("sub/inner.txt", "x");
    ASSERT_EQ(mkfifo(host("pipe").c_str(), 0644), 0);
    makeLink("dirlink", "sub");
    struct Case {
        const char* path;
        std::int16_t code;
    };
    const std::vector<Case> cases = {
        {"C:\\FILE.TXT", kDosOk},         {"FILE.TXT", kFileNotFound},       {"LOCKED.TXT", kDosOk},
        {"C:\\SUB", kAccessDenied},        {"SUB\\..", kAccessDenied},       {"C:\\SUB\\", kAccessDenied},
        {"DIRLINK", kDosOk},               {"PIPE", kDosOk},                 {"NOPE\\X.TXT", kPathNotFound},
        {"SUB\\*.*", kFileNotFound},       {"SUB\\INNER.TXT", kDosOk},
    };
    for (const Case& c : cases) EXPECT_EQ(eraseFile(c.path), c.code) << c.path;
    EXPECT_EQ(hostEntries(""), (std::vector<std::string>{"sub"}));
    EXPECT_EQ(hostEntries("sub"), std::vector<std::string>{});
}

}  // namespace
}  // namespace zelkor::test
