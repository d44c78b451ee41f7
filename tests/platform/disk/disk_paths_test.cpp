// Nothing outside a drive's directory is listed, opened, changed or erased, whatever the path.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/disk/disk.h"
#include "platform/disk/disk_paths.h"
#include "platform/disk/disk_fixture.h"
#include "platform/disk/drives.h"
#include "platform/disk/listing/safe_open.h"

namespace zelkor::test {
namespace {

using namespace zelkor::platform;

class DiskPathsTest : public DiskTest {
protected:
    void SetUp() override {
        DiskTest::SetUp();
        makeFile(outside + "/secret.txt", "secret");
        ASSERT_EQ(chmod((outside + "/secret.txt").c_str(), 0444), 0);
        makeDirectory(outside + "/inner");
        makeFile(outside + "/inner/data.txt", "data");
        makeFile("local.txt", "local");
        makeDirectory("sub");
        makeFile("sub/file.txt", "in sub");
        makeLink("up", "../outside");               // a directory outside
        makeLink("secret.lnk", "../outside/secret.txt");  // a file outside
    }

    // The outside tree exactly as the fixture made it.
    void expectOutsideUntouched() {
        EXPECT_EQ(hostEntries(outside), (std::vector<std::string>{"inner", "secret.txt"}));
        EXPECT_EQ(hostEntries(outside + "/inner"), (std::vector<std::string>{"data.txt"}));
        EXPECT_EQ(contents(outside + "/secret.txt"), "secret");
        struct stat st {};
        ASSERT_EQ(stat((outside + "/secret.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0444u);
    }

    // Every service tried on the path: none may reach anything outside the drive.
    void tryEverything(const std::string& path) {
        SearchRecord record;
        findFirst(path, 63, record);
        findFirst(path + "\\*.*", 63, record);
        setFileAttributes(path, 32);
        setFileAttributes(path, 1);
        RecordFile* wipe = nullptr;
        if (createRecordFile(path, 4, wipe) == kDosOk) {
            static const std::uint8_t kRecord[4] = {'w', 'i', 'p', 'e'};
            writeRecord(wipe, kRecord);
            closeRecordFile(wipe);
        }
        TextFile* text = nullptr;
        if (createTextFile(path, text) == kDosOk) {
            writeTextLine(text, "written");
            closeTextFile(text);
        }
        eraseFile(path);
    }
};

TEST_F(DiskPathsTest, DotDotNeverClimbsAboveTheRoot) {
    std::vector<std::string> root = names("C:\\*.*", 63);
    EXPECT_EQ(root, (std::vector<std::string>{"LOCAL.TXT", "SECRET.LNK", "SUB", "UP"}));
    EXPECT_EQ(names("C:\\..\\*.*", 63), root);
    EXPECT_EQ(names("..\\..\\..\\*.*", 63), root);
    EXPECT_EQ(names("C:\\SUB\\..\\..\\*.*", 63), root);
    SearchRecord record;
    EXPECT_EQ(findFirst("C:\\..\\outside\\secret.txt", 63, record), kPathNotFound);
    EXPECT_EQ(findFirst("..\\DRIVE\\LOCAL.TXT", 63, record), kPathNotFound);
    EXPECT_EQ(findFirst("C:\\..\\LOCAL.TXT", 63, record), kDosOk);
    for (const char* path : {"C:\\..\\outside\\secret.txt", "..\\..\\outside\\inner\\data.txt", "..\\outside",
                             "C:\\..\\..\\tmp"}) {
        tryEverything(path);
    }
    expectOutsideUntouched();
}

TEST_F(DiskPathsTest, ALinkToADirectoryOutsideIsListedAsSystemAndNeverEntered) {
    std::vector<Found> found = find("C:\\UP", 63);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].attribute, kAttrSystem);
    SearchRecord record;
    EXPECT_EQ(findFirst("C:\\UP\\*.*", 63, record), kPathNotFound);
    EXPECT_EQ(findFirst("C:\\up\\secret.txt", 63, record), kPathNotFound);
    EXPECT_EQ(findFirst("C:\\UP", 16, record), kFileNotFound);  // not a directory entry
    for (const char* path : {"C:\\UP\\SECRET.TXT", "C:\\up\\secret.txt", "C:\\UP\\INNER\\DATA.TXT", "C:\\UP\\NEW.TXT",
                             "C:\\UP\\INNER"}) {
        tryEverything(path);
    }
    expectOutsideUntouched();
    EXPECT_TRUE(exists("up"));
}

TEST_F(DiskPathsTest, ALinkToAFileOutsideIsListedAsSystemAndOnlyTheLinkIsErased) {
    std::vector<Found> found = find("SECRET.LNK", 63);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].attribute, kAttrSystem);
    EXPECT_EQ(found[0].size, std::string("../outside/secret.txt").size());  // the link, not its target
    SearchRecord record;
    EXPECT_EQ(findFirst("SECRET.LNK", 0, record), kFileNotFound);  // system entries need their bit

    RecordFile* wipe = nullptr;
    EXPECT_EQ(createRecordFile("SECRET.LNK", 4, wipe), kAccessDenied);
    EXPECT_EQ(wipe, nullptr);
    TextFile* text = nullptr;
    EXPECT_EQ(createTextFile("C:\\SECRET.LNK", text), kAccessDenied);
    EXPECT_EQ(setFileAttributes("SECRET.LNK", kAttrReadOnly), kAccessDenied);
    EXPECT_EQ(setFileAttributes("SECRET.LNK", kAttrArchive), kDosOk);  // a link is never read-only
    expectOutsideUntouched();

    EXPECT_EQ(eraseFile("C:\\SECRET.LNK"), kDosOk);
    EXPECT_FALSE(exists("secret.lnk"));
    expectOutsideUntouched();
}

TEST_F(DiskPathsTest, AnAbsoluteHostPathIsOnlyComponentsWithinTheDrive) {
    std::string secret = outside + "/secret.txt";
    SearchRecord record;
    EXPECT_EQ(findFirst(secret, 63, record), kPathNotFound);
    EXPECT_EQ(findFirst("/etc/passwd", 63, record), kPathNotFound);
    for (const std::string& path : {secret, outside + "/inner", outside + "/new.txt", std::string("/etc/passwd")}) {
        tryEverything(path);
    }
    expectOutsideUntouched();
    struct stat st {};
    EXPECT_EQ(stat("/etc/passwd", &st), 0);

    // The same text names what the drive itself holds at that place.
    makeDirectory("etc");
    makeFile("etc/passwd", "the drive's own");
    ASSERT_EQ(findFirst("/etc/passwd", 63, record), kDosOk);
    EXPECT_EQ(record.size(), std::string("the drive's own").size());
    EXPECT_EQ(eraseFile("/etc/passwd"), kDosOk);
    EXPECT_FALSE(exists("etc/passwd"));
    EXPECT_EQ(stat("/etc/passwd", &st), 0);
}

TEST_F(DiskPathsTest, ANameWithANulByteNamesNothing) {
    std::string withNul("local.txt\0.bak", 14);
    SearchRecord record;
    EXPECT_EQ(findFirst(withNul, 63, record), kFileNotFound);
    EXPECT_EQ(eraseFile(withNul), kFileNotFound);
    TextFile* text = nullptr;
    EXPECT_EQ(createTextFile(std::string("new\0.txt", 8), text), kPathNotFound);
    EXPECT_EQ(findFirst(std::string("sub\0x\\file.txt", 14), 63, record), kPathNotFound);
    EXPECT_EQ(contents("local.txt"), "local");
    EXPECT_FALSE(exists("new"));
}

TEST_F(DiskPathsTest, RelativeAndMixedSeparatorPathsStartAtTheRoot) {
    SearchRecord record;
    for (const char* path : {"sub\\file.txt", "SUB/FILE.TXT", "\\sub\\.\\file.txt", "C:sub\\file.txt",
                             "c:/sub//file.txt", "./sub/file.txt"}) {
        ASSERT_EQ(findFirst(path, 63, record), kDosOk) << path;
        EXPECT_EQ(record.name.str(), "FILE.TXT") << path;
    }
}

// Directories are kept open between calls; one moved out of the drive, or swapped for a link,
// after it was used must not be reached through what was kept.
TEST_F(DiskPathsTest, ADirectoryMovedAwayAfterUseIsNotReachedAgain) {
    makeDirectory("a");
    makeDirectory("a/b");
    makeFile("a/b/one.txt", "1");
    makeFile("a/b/two.txt", "2");
    makeFile("sub/two.txt", "2");
    EXPECT_EQ(names("A\\B\\*.*", 63), (std::vector<std::string>{".", "..", "ONE.TXT", "TWO.TXT"}));
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(setFileAttributes("A\\B\\ONE.TXT", kAttrArchive), kDosOk);
        EXPECT_EQ(setFileAttributes("SUB\\FILE.TXT", kAttrArchive), kDosOk);
    }

    std::string away = top + "/away";
    ASSERT_EQ(mkdir(away.c_str(), 0755), 0);
    ASSERT_EQ(rename(host("a").c_str(), (away + "/a").c_str()), 0);
    EXPECT_EQ(eraseFile("A\\B\\TWO.TXT"), kPathNotFound);
    tryEverything("A\\B\\ONE.TXT");
    EXPECT_EQ(hostEntries(away + "/a/b"), (std::vector<std::string>{"one.txt", "two.txt"}));

    ASSERT_EQ(rename(host("sub").c_str(), (away + "/sub").c_str()), 0);
    makeLink("sub", away + "/sub");
    EXPECT_EQ(eraseFile("SUB\\TWO.TXT"), kPathNotFound);
    tryEverything("SUB\\FILE.TXT");
    EXPECT_EQ(hostEntries(away + "/sub"), (std::vector<std::string>{"file.txt", "two.txt"}));
    EXPECT_EQ(contents(away + "/sub/file.txt"), "in sub");
    expectOutsideUntouched();
}

// Every directory on a path must be the one the scan's listing found there, for every service
// and however often its parent is listed again, until the next scan begins.
TEST_F(DiskPathsTest, ADirectoryReplacedSinceTheScanListedItIsNotFoundUntilTheNextScan) {
    makeDirectory("dir");
    makeFile("dir/Long Name A.txt", "chosen");
    makeFile("dir/Long Name B.txt", "kept");
    beginDriveScan(3);
    EXPECT_EQ(names("*.*", 63), (std::vector<std::string>{"DIR", "LOCAL.TXT", "SECRET.LNK", "SUB", "UP"}));
    EXPECT_EQ(names("DIR\\*.*", 63), (std::vector<std::string>{".", "..", "LONGNA~1.TXT", "LONGNA~2.TXT"}));

    ASSERT_EQ(rename(host("dir").c_str(), (top + "/away").c_str()), 0);
    makeDirectory("dir");
    makeFile("dir/Long Name B.txt", "a newcomer");
    EXPECT_EQ(names("*.*", 63), (std::vector<std::string>{"DIR", "LOCAL.TXT", "SECRET.LNK", "SUB", "UP"}));
    SearchRecord record;
    EXPECT_EQ(findFirst("DIR\\LONGNA~1.TXT", 63, record), kPathNotFound);
    EXPECT_EQ(findFirst("DIR\\*.*", 63, record), kPathNotFound);
    EXPECT_EQ(eraseFile("DIR\\LONGNA~1.TXT"), kPathNotFound);
    EXPECT_EQ(setFileAttributes("DIR\\LONGNA~1.TXT", kAttrReadOnly), kPathNotFound);
    RecordFile* wipe = nullptr;
    EXPECT_EQ(createRecordFile("DIR\\LONGNA~1.TXT", 4, wipe), kPathNotFound);
    TextFile* text = nullptr;
    EXPECT_EQ(createTextFile("C:\\DIR\\Long Name B.txt", text), kPathNotFound);
    EXPECT_EQ(createTextFile("C:\\DIR\\NEW.TXT", text), kPathNotFound);
    EXPECT_EQ(hostEntries("dir"), (std::vector<std::string>{"Long Name B.txt"}));
    EXPECT_EQ(contents("dir/Long Name B.txt"), "a newcomer");
    EXPECT_EQ(mode("dir/Long Name B.txt"), 0644u);

    // A new scan reads the directory that is there now, and names its files afresh.
    beginDriveScan(3);
    EXPECT_EQ(names("*.*", 63), (std::vector<std::string>{"DIR", "LOCAL.TXT", "SECRET.LNK", "SUB", "UP"}));
    EXPECT_EQ(names("DIR\\*.*", 63), (std::vector<std::string>{".", "..", "LONGNA~1.TXT"}));
    EXPECT_EQ(hostEntries(top + "/away"), (std::vector<std::string>{"Long Name A.txt", "Long Name B.txt"}));
}

// A path whose every step the tables know is opened in one call from the drive's root, which the
// kernel keeps beneath the root and away from links. A directory moved away and linked back in
// its place keeps the identity the tables hold, so that call alone tells the link from the
// directory: followed, the erase would remove the file where the directory went. (Where the
// host refuses openat2 every path is walked, one no-follow open at a time, and this shows
// nothing.)
TEST_F(DiskPathsTest, ALinkInPlaceOfAKnownDirectoryIsNotFollowedByTheQuickOpen) {
    struct Case {
        const char* what;
        std::string movedTo;  // where a goes
        std::string link;     // what takes its place
    } cases[] = {
        {"moved out of the drive, linked back by a relative link", outside + "/a", "../outside/a"},
        {"moved within the drive, linked back", host("elsewhere"), "elsewhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeDirectory("a");
        makeDirectory("a/b");
        makeFile("a/b/f.txt", "chosen");
        beginDriveScan(3);
        names("*.*", 63);
        names("A\\*.*", 63);
        EXPECT_EQ(names("A\\B\\*.*", 63), (std::vector<std::string>{".", "..", "F.TXT"}));
        if (!quickOpensInUse()) GTEST_SKIP() << "the host refuses openat2: every path is walked";

        ASSERT_EQ(rename(host("a").c_str(), c.movedTo.c_str()), 0);
        makeLink("a", c.link);
        EXPECT_EQ(eraseFile("A\\B\\F.TXT"), kPathNotFound);
        EXPECT_EQ(setFileAttributes("A\\B\\F.TXT", kAttrReadOnly), kPathNotFound);
        EXPECT_EQ(contents(c.movedTo + "/b/f.txt"), "chosen");
        EXPECT_EQ(mode(c.movedTo + "/b/f.txt"), 0644u);
        ASSERT_TRUE(quickOpensInUse());

        ASSERT_EQ(unlink(host("a").c_str()), 0);
        std::filesystem::remove_all(c.movedTo);
    }
}

// The one call both the quick open and the read-ahead's workers open a directory by: from the
// drive's root, only a directory below it. The walk's own paths hold no ".." and are never
// absolute, but a path that does must not lead out either; the same rule is what refuses a
// directory moved out of the drive while the kernel walks the path through it.
TEST_F(DiskPathsTest, TheOpenFromTheRootReachesNothingOutsideIt) {
    int root = open(drive.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(root, 0);
    int probe = openBeneathRoot(root, ".", O_PATH);
    if (probe < 0 && openat2Refused(errno)) {
        close(root);
        GTEST_SKIP() << "the host refuses openat2: every path is walked";
    }
    if (probe >= 0) close(probe);
    const struct {
        std::string path;
        bool opens;
    } cases[] = {
        {"sub", true},
        {"..", false},
        {"sub/../..", false},
        {"../outside/inner", false},
        {host("sub"), false},  // absolute, though it names a directory of the drive
        {outside, false},
        {"up", false},  // a link, though to a directory
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        int fd = openBeneathRoot(root, c.path.c_str(), O_PATH);
        EXPECT_EQ(fd >= 0, c.opens);
        if (fd >= 0) close(fd);
    }
    close(root);
}

TEST_F(DiskPathsTest, NoDescriptorIsLeftOpen) {
    auto openDescriptors = [] {
        int count = 0;
        for (int fd = 0; fd < 1024; ++fd) count += fcntl(fd, F_GETFD) != -1 ? 1 : 0;
        return count;
    };
    int before = openDescriptors();
    for (const char* path : {"C:\\LOCAL.TXT", "SUB\\FILE.TXT", "SUB\\NEW.TXT", "C:\\SUB", "UP\\SECRET.TXT",
                             "SECRET.LNK", "NOPE\\X", "C:\\", "SUB\\.."}) {
        tryEverything(path);
    }
    {
        SearchRecord unfinished;  // a search given up half way ends with its record
        ASSERT_EQ(findFirst("SUB\\*.*", 63, unfinished), kDosOk);
    }
    // Directories kept open for later calls are closed when the drives are mapped afresh.
    mapDriveC();
    EXPECT_EQ(openDescriptors(), before);
}

// A mount point inside a drive is not listed and cannot be entered. Needs a directory of this
// machine that holds one (the root usually holds /proc); skipped where there is none.
TEST_F(DiskPathsTest, AMountPointInsideTheDriveIsNotListed) {
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    std::string mountPoint;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        fields >> id >> parent >> device >> root >> point;
        if (point.size() > 1 && point.find('/', 1) == std::string::npos && point.find('\\') == std::string::npos) {
            mountPoint = point.substr(1);
            break;
        }
    }
    if (mountPoint.empty()) GTEST_SKIP() << "no mount point directly below /";
    std::string error;
    ASSERT_TRUE(mapDrive(4, "/", error)) << error;
    std::string upper;
    for (char c : mountPoint) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    for (const std::string& name : names("D:\\*.*", 16)) EXPECT_NE(name, upper);
    SearchRecord record;
    EXPECT_EQ(findFirst("D:\\" + mountPoint + "\\*.*", 63, record), kPathNotFound);
    EXPECT_EQ(findFirst("D:\\" + mountPoint, 63, record), kFileNotFound);
    TextFile* text = nullptr;
    EXPECT_NE(createTextFile("D:\\" + mountPoint, text), kDosOk);
    EXPECT_EQ(eraseFile("D:\\" + mountPoint), kFileNotFound);
}

}  // namespace
}  // namespace zelkor::test
