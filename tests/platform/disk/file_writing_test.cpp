// Record files (the secure wipe), text files, attribute changes and erasing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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

TEST_F(DiskTest, ARecordFileIsNeverOpenedOnAnythingButASingleLinkedRegularFile) {
    makeFile("shared.dat", "shared data");
    ASSERT_EQ(link(host("shared.dat").c_str(), host("other.dat").c_str()), 0);
    makeFile(outside + "/target.dat", "target data");
    makeLink("link.dat", outside + "/target.dat");
    makeDirectory("sub");
    ASSERT_EQ(mkfifo(host("pipe").c_str(), 0644), 0);
    makeFile("locked.dat", "locked");
    ASSERT_EQ(chmod(host("locked.dat").c_str(), 0444), 0);
    for (const char* path : {"SHARED.DAT", "OTHER.DAT", "LINK.DAT", "SUB", "PIPE", "LOCKED.DAT", "C:\\", "SUB\\.."}) {
        RecordFile* file = nullptr;
        EXPECT_EQ(createRecordFile(path, kRecord, file), kAccessDenied) << path;
        EXPECT_EQ(file, nullptr) << path;
    }
    EXPECT_EQ(contents("shared.dat"), "shared data");
    EXPECT_EQ(contents(outside + "/target.dat"), "target data");
    EXPECT_EQ(contents("locked.dat"), "locked");
    // What the deletion does with a file that did not open: every call answers, nothing breaks.
    static const std::uint8_t kBytes[kRecord] = {};
    EXPECT_EQ(writeRecord(nullptr, kBytes), kInvalidHandle);
    EXPECT_EQ(closeRecordFile(nullptr), kInvalidHandle);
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

TEST_F(DiskTest, ATextLineThatDoesNotFitIsReported) {
    TextFile* file = nullptr;
    ASSERT_EQ(createTextFile("out.txt", file), kDosOk);
    std::string line(60, 'p');
    {
        FullDisk full(100);
        EXPECT_EQ(writeTextLine(file, line), kDosOk);
        EXPECT_EQ(writeTextLine(file, line), kWriteFault);
        EXPECT_EQ(writeTextLine(file, line), kWriteFault);
    }
    EXPECT_EQ(closeTextFile(file), kDosOk);
    EXPECT_EQ(contents("out.txt").substr(0, 62), line + "\r\n");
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
