// The trash (--trash): which trash a file goes to, its .trashinfo, names already taken in the
// trash, what stays where it is and why, and the trash directories and the log that no listing
// shows.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/disk/disk.h"
#include "platform/disk/disk_fixture.h"
#include "platform/disk/drives.h"
#include "platform/disk/event_log.h"
#include "platform/disk/trash.h"
#include "support/fixture_tree.h"
#include "support/mount_namespace.h"

namespace zelkor::test {
namespace {

using namespace zelkor::platform;

int modeOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> hostEntriesOf(const std::string& directory) {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        found.push_back(entry.path().filename().string());
    }
    return found;
}

bool present(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// The Path= line of a .trashinfo, or what stands there instead.
std::string infoPath(const std::string& info) {
    std::smatch m;
    static const std::regex form("\\[Trash Info\\]\nPath=([^\n]*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
    return std::regex_match(info, m, form) ? m[1].str() : "not a trash info: " + info;
}

class Trash : public DiskTest {
protected:
    void SetUp() override {
        DiskTest::SetUp();
        home = top + "/data/Trash";
        configureTrash(true, home);
    }
    // The trash and the log are set up, as a machine is, only while no worker reads ahead.
    void TearDown() override {
        unmapAllDrives();
        configureTrash(false, "");
        closeEventLog();
        DiskTest::TearDown();
    }

    // The DOS path of a host path below the drive, found by listing, so that tests can use
    // host names that get aliases.
    std::string dosPath(const std::string& hostPath) {
        std::string dos = "C:\\";
        std::string rest = hostPath;
        std::string sofar = drive;
        while (!rest.empty()) {
            std::size_t slash = rest.find('/');
            std::string component = rest.substr(0, slash);
            rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
            sofar += "/" + component;
            for (const std::string& name : names(dos + "*.*", 0x16)) {
                std::string named;
                if (hostPathOf(dos + name, named) == kDosOk && named == sofar) {
                    dos += name + (rest.empty() ? "" : "\\");
                    break;
                }
            }
        }
        return dos;
    }

    std::string home;
};

TEST_F(Trash, AFileGoesIntoTheHomeTrashOfItsFileSystemWithItsInfo) {
    makeDirectory("odd dir");
    makeFile("odd dir/a b%c.txt", "what was in it");
    std::string trashPath;
    ASSERT_EQ(trashFile(dosPath("odd dir/a b%c.txt"), trashPath), kDosOk) << failureReason(kAccessDenied);
    EXPECT_FALSE(exists("odd dir/a b%c.txt"));
    EXPECT_EQ(trashPath, home + "/files/a b%c.txt");
    EXPECT_EQ(readAll(trashPath), "what was in it");
    // Path= is the absolute host path, percent-encoded byte for byte.
    EXPECT_EQ(infoPath(readAll(home + "/info/a b%c.txt.trashinfo")), percentEncoded(drive) + "/odd%20dir/a%20b%25c.txt");
    EXPECT_EQ(percentEncoded("/x y/\xc3\xa9~-_.%"), "/x%20y/%C3%A9~-_.%25");
    for (const std::string& made : {top + "/data", home, home + "/files", home + "/info"}) {
        EXPECT_EQ(modeOf(made), 0700) << made;
    }
    EXPECT_EQ(modeOf(home + "/info/a b%c.txt.trashinfo"), 0600);
}

TEST_F(Trash, NamesTakenInTheTrashGetNewOnesAndNothingThereIsReplaced) {
    const std::string files = home + "/files/", info = home + "/info/";
    const std::string longName = std::string(246, 'n') + ".txt";
    makeDirectory("one");
    makeDirectory("two");
    makeFile("one/x.txt", "first x");
    makeFile("two/x.txt", "second x");
    makeFile("y.txt", "new y");
    makeFile("z.txt", "new z");
    makeFile(longName, "long");
    std::string ignored;
    ASSERT_EQ(trashFile("C:\\ONE\\X.TXT", ignored), kDosOk);  // makes the trash
    std::ofstream(files + "y.txt") << "y already in the trash";
    std::ofstream(info + "z.txt.trashinfo") << "an info of another z";

    const struct {
        std::string hostPath;
        std::string trashName;
        std::string contents;
    } cases[] = {
        {"two/x.txt", "x.txt_2", "second x"},
        {"y.txt", "y.txt_2", "new y"},
        {"z.txt", "z.txt_2", "new z"},
        {longName, std::string(237, 'n') + "", "long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hostPath.substr(0, 20));
        std::string trashPath;
        ASSERT_EQ(trashFile(dosPath(c.hostPath), trashPath), kDosOk) << failureReason(kAccessDenied);
        EXPECT_EQ(trashPath, files + c.trashName);
        EXPECT_EQ(readAll(files + c.trashName), c.contents);
        EXPECT_EQ(infoPath(readAll(info + c.trashName + ".trashinfo")), percentEncoded(drive + "/" + c.hostPath));
        EXPECT_LE(c.trashName.size() + 10, 255u);
    }
    EXPECT_EQ(readAll(files + "x.txt"), "first x");
    EXPECT_EQ(readAll(files + "y.txt"), "y already in the trash");
    EXPECT_FALSE(present(info + "y.txt.trashinfo")) << "the info of a name that was taken is taken back";
    EXPECT_EQ(readAll(info + "z.txt.trashinfo"), "an info of another z");
    EXPECT_FALSE(present(files + "z.txt"));
}

TEST_F(Trash, WhatCannotBeTrashedStaysWhereItIsAndSaysWhy) {
    makeDirectory("sub");
    makeFile("sub/in.txt", "in");
    makeFile("gone.txt");
    makeDirectory("locked");
    makeFile("locked/kept.txt", "kept");
    std::string trashPath;
    EXPECT_EQ(trashFile("C:\\SUB", trashPath), kAccessDenied);
    EXPECT_EQ(failureReason(kAccessDenied), "a directory");
    EXPECT_EQ(contents("sub/in.txt"), "in");
    ASSERT_EQ(names("C:\\GONE.TXT", 0).size(), 1u);
    unlink(host("gone.txt").c_str());
    EXPECT_EQ(trashFile("C:\\GONE.TXT", trashPath), kFileNotFound);
    EXPECT_TRUE(trashPath.empty());

    // An append-only directory lets nothing out: the rename is refused, the info taken back.
    if (std::system(("chattr +a '" + host("locked") + "' 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "chattr +a is not possible here";
    }
    std::int16_t code = trashFile("C:\\LOCKED\\KEPT.TXT", trashPath);
    std::string reason(failureReason(code));
    std::system(("chattr -a '" + host("locked") + "'").c_str());
    EXPECT_EQ(code, kAccessDenied);
    EXPECT_EQ(reason, "Operation not permitted");
    EXPECT_EQ(contents("locked/kept.txt"), "kept");
    EXPECT_TRUE(hostEntries(home + "/info").empty());
    EXPECT_TRUE(hostEntries(home + "/files").empty());
}

TEST_F(Trash, TheTrashDirectoriesAndTheLogAreNeverListed) {
    home = drive + "/data/Trash";
    configureTrash(true, home);
    makeDirectory("data");
    makeFile("data/keep.txt");
    makeFile("f.txt");
    std::string trashPath, error;
    ASSERT_EQ(trashFile("C:\\F.TXT", trashPath), kDosOk);
    ASSERT_TRUE(openEventLog(drive + "/zelkor.log", error)) << error;
    ASSERT_EQ(logScan(3, 1, 1, {}), true);
    mapDriveC();  // a fresh look at every directory
    EXPECT_EQ(names("C:\\DATA\\*.*", 0x16), (std::vector<std::string>{".", "..", "KEEP.TXT"}));
    EXPECT_EQ(names("C:\\DATA\\TRASH\\*.*", 0x16), std::vector<std::string>{});
    EXPECT_EQ(names("C:\\*.*", 0x16), (std::vector<std::string>{"DATA"}));
    // Not listed, so never taken for a new name: a report of its name is refused, not written.
    TextFile* file = nullptr;
    EXPECT_NE(createTextFile("C:\\zelkor.log", file), kDosOk);
    EXPECT_NE(readAll(drive + "/zelkor.log").find("\"event\":\"scan\""), std::string::npos);

    unmapAllDrives();
    configureTrash(false, "");
    closeEventLog();
    mapDriveC();
    EXPECT_EQ(names("C:\\DATA\\*.*", 0x16), (std::vector<std::string>{".", "..", "TRASH", "KEEP.TXT"}));
    EXPECT_EQ(names("C:\\*.*", 0x16), (std::vector<std::string>{"DATA", "ZELKOR.LOG"}));
}

// A file system of its own (a tmpfs in a child's mount namespace): the trash at its top
// directory, as the Trash standard picks it, with Path= relative to the top directory.
TEST(TrashOfAnotherFileSystem, TheTopDirectoryTrashIsPickedAsTheTrashStandardSays) {
    FixtureTree base;
    struct Case {
        const char* what;
        std::string setUp;   // shell commands run in the tmpfs's root first
        bool driveIsTop;     // the drive is the tmpfs's root, else its directory work/
        std::string expect;  // code, trash path below the root, Path=
    };
    std::vector<Case> cases = {
        {"nothing there yet", "", true, "0 .Trash-0/files/f.txt f.txt"},
        {"a sticky .Trash", "mkdir -m 1777 .Trash", false, "0 .Trash/0/files/f.txt work/f.txt"},
        {"a .Trash without the sticky bit", "mkdir -m 0777 .Trash", false, "0 .Trash-0/files/f.txt work/f.txt"},
        {"a .Trash that is a link", "mkdir -m 1777 real && ln -s real .Trash", false,
         "0 .Trash-0/files/f.txt work/f.txt"},
        {"no trash can be made", "touch .Trash-0", false, "5 no trash on its file system"},
        // A link in the trash's place leads nowhere the file goes, however fit its end.
        {"a .Trash-0 that is a link", "mkdir -m 0700 elsewhere && ln -s elsewhere .Trash-0", false,
         "5 no trash on its file system"},
        {"a files/ that is a link", "mkdir -m 0700 .Trash-0 elsewhere && ln -s ../elsewhere .Trash-0/files", false,
         "5 no trash on its file system"},
    };
    if (geteuid() == 0) {  // only root can give a directory to another user
        cases.push_back({"a .Trash-0 of another user", "mkdir -m 0777 .Trash-0 && chown 12345 .Trash-0", false,
                         "5 no trash on its file system"});
    }
    for (std::size_t i = 0; i < cases.size(); ++i) base.directory("fs" + std::to_string(i));
    inOwnMountNamespace([&] {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            const std::string root = base.hostPath("fs" + std::to_string(i));
            std::string refused = mountTmpfs(root, 512);
            if (!refused.empty()) GTEST_SKIP() << refused;
            const std::string driveDir = c.driveIsTop ? root : root + "/work";
            std::system(("cd '" + root + "' && mkdir -p '" + driveDir + "' && echo data > '" + driveDir +
                         "/f.txt' && echo k > '" + driveDir + "/keep.txt'" + (c.setUp.empty() ? "" : " && " + c.setUp))
                            .c_str());
            unmapAllDrives();
            std::string error;
            mapDrive(3, driveDir, error);
            configureTrash(true, base.hostPath("data/Trash"));
            std::string trashPath;
            std::int16_t code = trashFile("C:\\F.TXT", trashPath);
            std::string line = std::to_string(code) + " ";
            if (code == kDosOk) {
                std::string below = trashPath.substr(root.size() + 1);
                std::string infoFile = root + "/" + below.substr(0, below.find("files/")) + "info/f.txt.trashinfo";
                line += below + " " + infoPath(readAll(infoFile));
            } else {
                line += std::string(failureReason(code)) + (present(driveDir + "/f.txt") ? "" : " (the file went)");
            }
            // The trash directories are no part of the drive's listing.
            unmapAllDrives();
            mapDrive(3, driveDir, error);
            SearchRecord record;
            std::string listed;
            for (std::int16_t found = findFirst("C:\\*.*", 0x16, record); found == 0; found = findNext(record)) {
                listed += " " + record.name.str();
            }
            EXPECT_EQ(line + " |" + listed, c.expect + (c.expect[0] == '0' ? " | KEEP.TXT" : " | F.TXT KEEP.TXT"))
                << c.what;
        }
        unmapAllDrives();
    });
    EXPECT_FALSE(present(base.hostPath("data"))) << "the home trash lies on another file system";
}

// A file mounted over a name of the drive after the scan is no file of the drive: neither it nor
// the file under it is moved, and the trash takes nothing.
TEST(TrashOfAnotherFileSystem, AFileMountedOverANameIsNeverMoved) {
    FixtureTree base;
    base.file("drive/victim.txt", "the drive's own");
    base.file("outside/secret.txt", "not the drive's");
    inOwnMountNamespace([&] {
        std::string error;
        unmapAllDrives();
        mapDrive(3, base.hostPath("drive"), error);
        configureTrash(true, base.hostPath("data/Trash"));
        SearchRecord record;
        findFirst("C:\\VICTIM.TXT", 0, record);  // listed before the mount
        std::string refused = bindMount(base.hostPath("outside/secret.txt"), base.hostPath("drive/victim.txt"));
        if (!refused.empty()) GTEST_SKIP() << refused;
        std::string trashPath;
        std::int16_t code = trashFile("C:\\VICTIM.TXT", trashPath);
        EXPECT_NE(code, kDosOk) << failureReason(code);
        EXPECT_EQ(readAll(base.hostPath("drive/victim.txt")), "not the drive's");
        umount2(base.hostPath("drive/victim.txt").c_str(), MNT_DETACH);
        unmapAllDrives();
    });
    EXPECT_EQ(readAll(base.hostPath("drive/victim.txt")), "the drive's own");
    EXPECT_EQ(readAll(base.hostPath("outside/secret.txt")), "not the drive's");
    EXPECT_TRUE(hostEntriesOf(base.hostPath("data/Trash/files")).empty());
}

}  // namespace
}  // namespace zelkor::test
