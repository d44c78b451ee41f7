// The trash (--trash): which trash a file goes to, its .trashinfo, names already taken in the
// trash, what stays where it is and why, and the trash directories and the log that no listing
// shows.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/disk/disk.h"
#include "platform/disk/drives.h"
#include "platform/disk/event_log.h"
#include "platform/disk/trash.h"
#include "platform/disk/trash_fixture.h"
#include "support/fixture_tree.h"
#include "support/mount_namespace.h"

namespace zelkor::test {
namespace {

using namespace zelkor::platform;

int modeOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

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
    const std::string longName = std::string(251, 'n') + ".tmp";  // as long as a host name may be
    const std::string longUtf8 = repeated("\xc3\xa9", 125) + ".tmp";
    makeDirectory("one");
    makeDirectory("two");
    makeFile("one/x.txt", "first x");
    makeFile("two/x.txt", "second x");
    makeFile("y.txt", "new y");
    makeFile("z.txt", "new z");
    makeFile(longName, "long");
    makeFile(longUtf8, "long and UTF-8");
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
        // Too long for a suffix and ".trashinfo": shortened before the extension.
        {longName, std::string(233, 'n') + ".tmp", "long"},
        {longUtf8, repeated("\xc3\xa9", 116) + ".tmp", "long and UTF-8"},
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

// A name too long to leave room for a suffix and ".trashinfo" is cut between two characters,
// never inside one, and keeps its extension, so that the trash still shows what kind of file it
// was. A byte that is no part of a character is one of its own.
TEST(TrashNames, ANameTooLongIsCutBetweenCharactersBeforeItsExtension) {
    const std::string e = "\xc3\xa9", snowman = "\xe2\x98\x83", face = "\xf0\x9f\x98\x80";
    const struct {
        const char* what;
        std::string name;
        std::string trashName;
    } cases[] = {
        {"short", "x.txt", "x.txt"},
        {"as long as it may be", std::string(233, 'n') + ".tmp", std::string(233, 'n') + ".tmp"},
        {"one byte more", std::string(234, 'n') + ".tmp", std::string(233, 'n') + ".tmp"},
        {"as long as a host name may be", std::string(251, 'n') + ".tmp", std::string(233, 'n') + ".tmp"},
        {"two-byte characters", repeated(e, 125) + ".tmp", repeated(e, 116) + ".tmp"},
        {"three-byte characters", repeated(snowman, 83) + ".txt", repeated(snowman, 77) + ".txt"},
        {"four-byte characters", repeated(face, 63) + ".md", repeated(face, 58) + ".md"},
        {"an extension in UTF-8", std::string(240, 'n') + "." + e, std::string(234, 'n') + "." + e},
        {"no extension", repeated(e, 127), repeated(e, 118)},
        {"a dot first is no extension", "." + repeated(e, 127), "." + repeated(e, 118)},
        {"an extension too long to be one", "a." + std::string(250, 'e'), "a." + std::string(235, 'e')},
        {"bytes that are no character", std::string(255, '\x80'), std::string(237, '\x80')},
        {"a character cut short is cut whole", std::string(236, 'n') + "\xe2\x98" + "n", std::string(236, 'n')},
    };
    for (const auto& c : cases) {
        std::string name = trashBaseName(c.name);
        EXPECT_EQ(name, c.trashName) << c.what;
        EXPECT_LE(name.size() + std::string("_1234567.trashinfo").size(), 255u) << c.what;
    }
}

// Below the top of a file system a directory named .Trash or .Trash-N is the user's like any
// other: with the trash on, the drive lists it and what it holds as it does without.
TEST_F(Trash, DirectoriesNamedLikeATrashBelowTheTopOfAFileSystemAreListed) {
    struct statx root {};
    ASSERT_EQ(statx(AT_FDCWD, drive.c_str(), 0, STATX_BASIC_STATS, &root), 0);
    if ((root.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) == 0 || (root.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0) {
        GTEST_SKIP() << "the drive's directory is the top of a file system, or the host cannot tell";
    }
    makeDirectory("sub");
    for (std::string directory : {".Trash", ".Trash-0", ".Trash-1000", "sub/.Trash", "sub/.Trash-0"}) {
        makeDirectory(directory);
        makeFile(directory + "/kept.txt", "the user's own");
    }
    // Every entry of the drive, each as its DOS path.
    std::function<void(const std::string&, std::vector<std::string>&)> listAll = [&](const std::string& dos,
                                                                                    std::vector<std::string>& all) {
        for (const Found& entry : find(dos + "*.*", 0x16)) {
            if (entry.name == "." || entry.name == "..") continue;
            all.push_back(dos + entry.name);
            if ((entry.attribute & 0x10) != 0) listAll(dos + entry.name + "\\", all);
        }
    };
    std::vector<std::string> withTrash, without;
    mapDriveC();
    listAll("C:\\", withTrash);
    unmapAllDrives();  // no worker reads ahead while the trash is set up
    configureTrash(false, "");
    mapDriveC();
    listAll("C:\\", without);
    EXPECT_EQ(without.size(), 11u);
    EXPECT_EQ(withTrash, without);
}

// Between the check that the entry is a file and the rename, another entry can take its name
// (RENAME_EXCHANGE). What arrived in the trash is checked: anything but the file checked goes
// back to the name it came from, the file is refused with the reason, and the trash keeps
// nothing of it.
TEST_F(Trash, WhatTakesTheFilesPlaceBeforeTheMoveGoesBackAndTheFileIsRefused) {
    const struct {
        const char* what;
        bool directory;
        std::string reason;
    } cases[] = {
        {"a directory", true, "replaced by a directory during the move"},
        {"another file", false, "replaced during the move"},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "f" + std::to_string(++round) + ".txt", decoy = "decoy" + std::to_string(round);
        makeFile(name, "the file");
        if (c.directory) {
            makeDirectory(decoy);
            makeFile(decoy + "/inside.txt", "inside");
        } else {
            makeFile(decoy, "another file");
        }
        setTrashStepHook([&](TrashStep step) {
            if (step == TrashStep::move) renameat2(AT_FDCWD, host(name).c_str(), AT_FDCWD, host(decoy).c_str(), RENAME_EXCHANGE);
            return 0;
        });
        std::string trashPath;
        std::int16_t code = trashFile(dosPath(name), trashPath);
        setTrashStepHook({});
        EXPECT_EQ(code, kAccessDenied);
        EXPECT_EQ(failureReason(code), c.reason);
        EXPECT_TRUE(trashPath.empty());
        EXPECT_EQ(contents(c.directory ? name + "/inside.txt" : name), c.directory ? "inside" : "another file");
        EXPECT_EQ(contents(decoy), "the file");
        EXPECT_EQ(hostEntries(home + "/files"), std::vector<std::string>{});
        EXPECT_EQ(hostEntries(home + "/info"), std::vector<std::string>{});
    }
}

// The same race run by a thread that swaps a directory in and out all the while, as an attack
// would: whatever each move meets, no directory is ever left in the trash, and each file the
// trash took lies there with its .trashinfo.
TEST_F(Trash, ADirectorySwappedInAndOutAllTheWhileIsNeverLeftInTheTrash) {
    std::atomic<int> wanted{-1}, seen{-1};
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        int round = -1;
        std::uint64_t random = 1;
        std::string name, decoy;
        while (!done.load()) {
            int now = wanted.load();
            if (now != round) {
                round = now;
                name = host("r" + std::to_string(round) + "/f.txt");
                decoy = host("r" + std::to_string(round) + "/d");
            }
            seen.store(round);
            if (round < 0) std::this_thread::yield();
            else renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, decoy.c_str(), RENAME_EXCHANGE);
            // Each state lasts a moment of its own length, so that no order of the two threads repeats.
            random = random * 6364136223846793005u + 1442695040888963407u;
            for (std::uint64_t spin = random >> 51; spin > 0; --spin) seen.load();
        }
    });
    int caught = 0, trashed = 0, round = 0;
    for (; round < 2000 && caught < 5; ++round) {
        const std::string directory = "r" + std::to_string(round);
        makeDirectory(directory);
        makeDirectory(directory + "/d");
        makeFile(directory + "/f.txt", "file of round " + std::to_string(round));
        makeFile(directory + "/d/inside.txt", "inside");
        wanted.store(round);
        std::string trashPath;
        std::int16_t code = trashFile("C:\\R" + std::to_string(round) + "\\F.TXT", trashPath);
        wanted.store(-1);
        while (seen.load() != -1) std::this_thread::yield();
        if (code == kDosOk) {
            ++trashed;
            EXPECT_NE(readAll(trashPath).find("file of round"), std::string::npos) << trashPath;
        } else if (failureReason(code) == "replaced by a directory during the move") {
            ++caught;
        }
    }
    done.store(true);
    swapper.join();
    std::vector<std::string> files = hostEntries(home + "/files"), infos = hostEntries(home + "/info");
    for (const std::string& name : files) {
        struct stat st {};
        EXPECT_TRUE(lstat((home + "/files/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) << name;
        EXPECT_TRUE(present(home + "/info/" + name + ".trashinfo")) << name;
    }
    EXPECT_EQ(files.size(), static_cast<std::size_t>(trashed));
    EXPECT_EQ(infos.size(), static_cast<std::size_t>(trashed));
    std::printf("%d rounds: %d trashed, %d directories swapped in and put back\n", round, trashed, caught);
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

    unmapAllDrives();  // no worker reads ahead while the trash and the log are set up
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
        {"no trash can be made", "touch .Trash-0", false, "5 the trash is not a directory"},
        // A link in the trash's place leads nowhere the file goes, however fit its end.
        {"a .Trash-0 that is a link", "mkdir -m 0700 elsewhere && ln -s elsewhere .Trash-0", false,
         "5 the trash is a link"},
        {"a files/ that is a link", "mkdir -m 0700 .Trash-0 elsewhere && ln -s ../elsewhere .Trash-0/files", false,
         "5 the trash is a link"},
    };
    if (geteuid() == 0) {  // only root can give a directory to another user
        cases.push_back({"a .Trash-0 of another user", "mkdir -m 0777 .Trash-0 && chown 12345 .Trash-0", false,
                         "5 " + belongsTo(12345)});
        cases.push_back({"a .Trash/0 of another user", "mkdir -m 1777 .Trash .Trash/0 && chown 12345 .Trash/0", false,
                         "0 .Trash-0/files/f.txt work/f.txt"});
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
