// The trash directories themselves: only the user's are used, a trash that cannot be made says
// why, a trash changed during the run is looked at again before the next file, and a top
// directory's .Trash is judged as it was opened.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/disk/disk.h"
#include "platform/disk/drives.h"
#include "platform/disk/trash.h"
#include "platform/disk/trash_fixture.h"
#include "support/fixture_tree.h"
#include "support/mount_namespace.h"

namespace zelkor::test {
namespace {

using namespace zelkor::platform;

using TrashCans = Trash;

// A home trash that is not the user's, or whose files/ or info/ is not, takes nothing: the file
// stays where it is, nothing is tried elsewhere, and the reason says whose the trash is.
TEST_F(TrashCans, AHomeTrashOfAnotherUserTakesNothingAndSaysWhose) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a directory to another user";
    int round = 0;
    for (const std::string part : {"", "/files", "/info"}) {
        SCOPED_TRACE("the trash" + part);
        const std::string name = "f" + std::to_string(++round) + ".txt";
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(top + "/data");
        for (const std::string made : {"", "/files", "/info"}) ASSERT_EQ(mkdir((home + made).c_str(), 0700), 0);
        ASSERT_EQ(chown((home + part).c_str(), 12345, 12345), 0);
        mapDriveC();  // no worker reads ahead while the trash is set up
        configureTrash(true, home);  // nothing held from the round before
        makeFile(name, "stays");
        std::string trashPath;
        std::int16_t code = trashFile(dosPath(name), trashPath);
        EXPECT_EQ(code, kAccessDenied);
        EXPECT_EQ(failureReason(code), belongsTo(12345));
        EXPECT_EQ(contents(name), "stays");
        EXPECT_EQ(hostEntriesOf(home + "/files"), std::vector<std::string>{});
        EXPECT_EQ(hostEntriesOf(home + "/info"), std::vector<std::string>{});
    }
}

// A trash directory that cannot be made says why: a disk with no block or inode left, or a full
// quota, is "disk full"; any other error is said in the host's words. The file stays.
TEST_F(TrashCans, ATrashThatCannotBeMadeSaysWhy) {
    const struct {
        int error;
        std::string reason;
    } cases[] = {
        {ENOSPC, "disk full"},
        {EDQUOT, "disk full"},
        {EROFS, "Read-only file system"},
        {EACCES, "Permission denied"},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const std::string name = "f" + std::to_string(++round) + ".txt";
        makeFile(name, "stays");
        setTrashStepHook([&](TrashStep step) { return step == TrashStep::makeDirectory ? c.error : 0; });
        std::string trashPath;
        std::int16_t code = trashFile(dosPath(name), trashPath);
        setTrashStepHook({});
        EXPECT_EQ(code, kAccessDenied);
        EXPECT_EQ(failureReason(code), c.reason);
        EXPECT_EQ(contents(name), "stays");
        EXPECT_FALSE(present(top + "/data"));
    }
}

// The trash is looked at again by its path before each file. One renamed away, or renamed and
// made again, takes the next file where its path leads now; one replaced by a link, or whose
// files/ is, takes nothing. trashPath names where each file lies, also when the trash is
// renamed in the very moment of the move, and its .trashinfo lies beside it.
TEST_F(TrashCans, ATrashChangedDuringTheRunIsLookedAtAgainBeforeTheNextFile) {
    const struct {
        const char* what;
        std::string change;  // shell commands run in top/data
        bool duringTheMove;  // at the rename of the second file, not before it
        std::string expect;  // code, then where the file lies below top/data or the reason
    } cases[] = {
        {"renamed and made again", "mv Trash Old && mkdir -m 0700 Trash", false, "0 Trash/files/g.txt"},
        {"renamed away", "mv Trash Old", false, "0 Trash/files/g.txt"},
        {"its info/ renamed and made again", "mv Trash/info Trash/old-info && mkdir -m 0700 Trash/info", false,
         "0 Trash/files/g.txt"},
        {"replaced by a link to where it went", "mv Trash Old && ln -s Old Trash", false, "5 the trash is a link"},
        {"its files/ replaced by a link", "mv Trash/files Trash/old-files && ln -s old-files Trash/files", false,
         "5 the trash is a link"},
        {"renamed during the move", "mv Trash Old", true, "0 Old/files/g.txt"},
    };
    const std::string data = top + "/data";
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string first = "f" + std::to_string(++round) + ".txt", second = "g" + std::to_string(round) + ".txt";
        std::filesystem::remove_all(data);
        mapDriveC();  // no worker reads ahead while the trash is set up
        configureTrash(true, home);
        makeFile(first, "first");
        makeFile(second, "second");
        std::string trashPath;
        ASSERT_EQ(trashFile(dosPath(first), trashPath), kDosOk) << failureReason(kAccessDenied);
        const std::string change = "cd '" + data + "' && " + c.change;
        if (!c.duringTheMove) {
            ASSERT_EQ(std::system(change.c_str()), 0);
        }
        setTrashStepHook([&](TrashStep step) {
            if (c.duringTheMove && step == TrashStep::move) std::system(change.c_str());
            return 0;
        });
        std::int16_t code = trashFile(dosPath(second), trashPath);
        setTrashStepHook({});
        std::string line = std::to_string(code) + " ";
        if (code == kDosOk && trashPath.compare(0, data.size() + 1, data + "/") == 0) {
            line += trashPath.substr(data.size() + 1);
            EXPECT_EQ(readAll(trashPath), "second");
            std::string info = trashPath;
            info.replace(info.rfind("/files/"), 7, "/info/");
            EXPECT_EQ(infoPath(readAll(info + ".trashinfo")), percentEncoded(host(second)));
        } else {
            line += code == kDosOk ? trashPath : std::string(failureReason(code));
            EXPECT_EQ(contents(second), "second");
        }
        std::string expect = c.expect;
        if (expect[0] == '0') expect.replace(expect.rfind("g.txt"), 5, second);
        EXPECT_EQ(line, expect);
        if (!c.duringTheMove) {
            EXPECT_FALSE(present(data + "/Old/files/" + second)) << "the trash left behind takes nothing more";
            EXPECT_FALSE(present(data + "/Trash/old-files/" + second)) << "the files/ left behind takes nothing more";
        }
    }
}

// A file system of its own (a tmpfs in a child's mount namespace), where $topdir/.Trash is
// swapped for another directory just before it is opened: what decides is the directory opened,
// sticky or not, never what the name showed a moment before.
TEST(TrashOfAnotherFileSystem, ASharedTrashIsJudgedAsOpenedNotAsNamedAMomentBefore) {
    FixtureTree base;
    const struct {
        const char* what;
        const char* named;   // mode of .Trash until the open
        const char* opened;  // mode of the directory swapped in
        std::string expect;  // the trash path below the root
    } cases[] = {
        {"a sticky .Trash swapped for a loose one", "1777", "0777", ".Trash-0/files/f.txt"},
        {"a loose .Trash swapped for a sticky one", "0777", "1777", ".Trash/0/files/f.txt"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) base.directory("fs" + std::to_string(i));
    inOwnMountNamespace([&] {
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const auto& c = cases[i];
            SCOPED_TRACE(c.what);
            const std::string root = base.hostPath("fs" + std::to_string(i));
            std::string refused = mountTmpfs(root, 512);
            if (!refused.empty()) GTEST_SKIP() << refused;
            ASSERT_EQ(std::system(("cd '" + root + "' && mkdir work && echo data > work/f.txt && mkdir -m " + c.named +
                                   " .Trash && mkdir -m " + c.opened + " swapped")
                                      .c_str()),
                      0);
            unmapAllDrives();
            std::string error;
            mapDrive(3, root + "/work", error);
            configureTrash(true, base.hostPath("data/Trash"));
            setTrashStepHook([&](TrashStep step) {
                if (step == TrashStep::openSharedTrash) {
                    renameat2(AT_FDCWD, (root + "/.Trash").c_str(), AT_FDCWD, (root + "/swapped").c_str(), RENAME_EXCHANGE);
                }
                return 0;
            });
            std::string trashPath;
            std::int16_t code = trashFile("C:\\F.TXT", trashPath);
            setTrashStepHook({});
            EXPECT_EQ(code, kDosOk) << failureReason(code);
            EXPECT_EQ(trashPath, root + "/" + c.expect);
        }
        configureTrash(false, "");
        unmapAllDrives();
    });
}

// The same top directory .Trash changed between two files of a run: one that lost its sticky
// bit, or was replaced by a loose directory or by a link, is no longer used; the next file goes
// to .Trash-0.
TEST(TrashOfAnotherFileSystem, ASharedTrashChangedDuringTheRunIsLookedAtAgain) {
    FixtureTree base;
    const struct {
        const char* what;
        const char* change;  // shell commands run in the root after the first file
    } cases[] = {
        {"its sticky bit taken", "chmod -t .Trash"},
        {"replaced by a loose directory", "mv .Trash old && mkdir -m 0777 .Trash"},
        {"replaced by a link", "mv .Trash old && ln -s old .Trash"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) base.directory("fs" + std::to_string(i));
    inOwnMountNamespace([&] {
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const auto& c = cases[i];
            SCOPED_TRACE(c.what);
            const std::string root = base.hostPath("fs" + std::to_string(i));
            std::string refused = mountTmpfs(root, 512);
            if (!refused.empty()) GTEST_SKIP() << refused;
            ASSERT_EQ(std::system(("cd '" + root + "' && mkdir work && echo f > work/f.txt && echo g > work/g.txt && " +
                                   "mkdir -m 1777 .Trash")
                                      .c_str()),
                      0);
            unmapAllDrives();
            std::string error;
            mapDrive(3, root + "/work", error);
            configureTrash(true, base.hostPath("data/Trash"));
            std::string trashPath;
            ASSERT_EQ(trashFile("C:\\F.TXT", trashPath), kDosOk) << failureReason(kAccessDenied);
            EXPECT_EQ(trashPath, root + "/.Trash/0/files/f.txt");
            ASSERT_EQ(std::system(("cd '" + root + "' && " + c.change).c_str()), 0);
            std::int16_t code = trashFile("C:\\G.TXT", trashPath);
            EXPECT_EQ(code, kDosOk) << failureReason(code);
            EXPECT_EQ(trashPath, root + "/.Trash-0/files/g.txt");
        }
        configureTrash(false, "");
        unmapAllDrives();
    });
}

// The real full disk: a tmpfs of few inodes, every one in use, where .Trash-0 would be made.
TEST(TrashOfAnotherFileSystem, ATrashThatCannotBeMadeOnAFullInodeTableSaysDiskFull) {
    FixtureTree base;
    base.directory("fs");
    inOwnMountNamespace([&] {
        const std::string root = base.hostPath("fs");
        if (mount("zelkor-tmpfs", root.c_str(), "tmpfs", 0, "size=512k,nr_inodes=16") != 0) {
            GTEST_SKIP() << "tmpfs mount refused: " << std::strerror(errno);
        }
        ASSERT_EQ(std::system(("cd '" + root + "' && echo data > f.txt").c_str()), 0);
        int filler = 0;
        for (; filler < 64; ++filler) {
            int fd = open((root + "/filler" + std::to_string(filler)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
            if (fd < 0) break;
            close(fd);
        }
        ASSERT_EQ(errno, ENOSPC) << "the inode table never filled";
        unmapAllDrives();
        std::string error;
        mapDrive(3, root, error);
        configureTrash(true, base.hostPath("data/Trash"));
        std::string trashPath;
        std::int16_t code = trashFile("C:\\F.TXT", trashPath);
        EXPECT_EQ(code, kAccessDenied);
        EXPECT_EQ(failureReason(code), "disk full");
        EXPECT_EQ(readAll(root + "/f.txt"), "data\n");
        EXPECT_FALSE(present(root + "/.Trash-0"));
        configureTrash(false, "");
        unmapAllDrives();
    });
}

}  // namespace
}  // namespace zelkor::test
