// Faults of the file system under the deletion and the text output: a file replaced between the
// scan and the erase (by a directory, a link out of the drive, a FIFO), a read-only file system,
// and a disk that fills up during the report and during the secure wipe. Nothing the user did not
// choose is touched, every failure is said, and the program goes on: a further search, then Exit.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/machine/console.h"
#include "platform/machine/machine_services.h"
#include "support/fixture_tree.h"
#include "support/mount_namespace.h"
#include "support/program_run.h"
#include "support/program_state.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

using Lists = std::vector<std::vector<std::string>>;

// Secure mode from the menu bar: Files, Delete Mode, Secure, Escape twice.
Script& secureMode(Script& script) { return script.type("FMS").escape().escape(); }

// The part of each entry of a whole-tree listing that names it.
bool listed(const std::vector<std::string>& tree, const std::string& path) {
    for (const std::string& entry : tree) {
        if (entry.rfind(path + " ", 0) == 0) return true;
    }
    return false;
}

struct Replacement {
    const char* what;
    std::function<void(const FixtureTree& drive, const FixtureTree& outside)> replace;
    bool refused;  // the erase is refused (said on screen) rather than done
};

TEST(FileSystemFaults, AFileReplacedBetweenScanAndEraseIsNeverFollowedOrOpened) {
    const Replacement replacements[] = {
        {"by a directory", [](const FixtureTree& d, const FixtureTree&) {
             d.remove("TMP1.TXT");
             d.file("TMP1.TXT/INSIDE.DAT", "inside the directory");
             ASSERT_EQ(chmod(d.hostPath("TMP1.TXT").c_str(), 0555), 0);  // a mode the deletion must keep
         }, true},
        {"by a link to a file out of the drive", [](const FixtureTree& d, const FixtureTree& o) {
             d.remove("TMP1.TXT");
             ASSERT_EQ(symlink(o.hostPath("TARGET.DAT").c_str(), d.hostPath("TMP1.TXT").c_str()), 0);
         }, false},
        {"by a FIFO", [](const FixtureTree& d, const FixtureTree&) {
             d.remove("TMP1.TXT");
             ASSERT_EQ(mkfifo(d.hostPath("TMP1.TXT").c_str(), 0644), 0);
         }, false},
    };
    for (const Replacement& r : replacements) {
        for (bool secure : {false, true}) {
            SCOPED_TRACE(std::string(r.what) + (secure ? ", secure mode" : ", normal mode"));
            FixtureTree drive, outside;
            drive.file("TMP1.TXT");
            drive.file("TMP2.TXT");
            drive.file("KEEP.TXT");
            outside.file("TARGET.DAT", "not the drive's");
            const std::vector<std::string> outsideBefore = outside.wholeTree();
            std::vector<std::string> replaced;
            Script script;
            script.type(" ");
            scanDrive(script);
            if (secure) secureMode(script);
            search(script, 'F', {"TMP"});
            tagLists(script, "A");
            script.act([&] {
                r.replace(drive, outside);
                replaced = drive.wholeTree();
            });
            script.type("FD").type("Y").shot("erased").type(" ").escape();
            search(script, 'F', {"TMP", "KEEP"});
            RunResult run = runToExit(script, driveC(drive.root()));

            const std::vector<std::string> after = drive.wholeTree();
            EXPECT_FALSE(listed(after, "TMP2.TXT"));
            EXPECT_TRUE(listed(after, "KEEP.TXT"));
            EXPECT_EQ(outside.wholeTree(), outsideBefore);  // never followed, never wiped
            EXPECT_EQ(screenShows(run.shot("erased"), "not erased: C:\\TMP1.TXT"), r.refused)
                << describeScreen(run.shot("erased"));
            if (r.refused) {
                // The directory and what it holds stay as they were, modes included; the searches
                // still find it.
                for (const std::string& entry : replaced) {
                    if (entry.rfind("TMP1.TXT", 0) == 0) {
                        EXPECT_EQ(std::count(after.begin(), after.end(), entry), 1) << entry;
                    }
                }
                EXPECT_EQ(drive.contents("TMP1.TXT/INSIDE.DAT"), "inside the directory");
                EXPECT_EQ(listPaths(), (Lists{{"C:\\KEEP.TXT", "C:\\TMP1.TXT"}}));
            } else {
                EXPECT_FALSE(listed(after, "TMP1.TXT"));  // the entry of that name, not what it led to
                EXPECT_EQ(listPaths(), (Lists{{"C:\\KEEP.TXT"}}));
            }
        }
    }
}

// The directory a catalogued path runs through is renamed away and another takes its name. The
// newcomer's files are named afresh, so the catalogued short name would name one of them: the
// path must not be found at all, and nothing is erased or wiped.
TEST(FileSystemFaults, ADirectoryReplacedAfterTheScanIsNotTheOneItsPathsMean) {
    const std::vector<std::vector<std::string>> newcomers = {
        {"Long Name B.txt"},                     // its file would be named LONGNA~1.TXT afresh
        {"Long Name A.txt", "Long Name B.txt"},  // the very host name, in another directory
    };
    for (const auto& files : newcomers) for (bool secure : {false, true}) {
        SCOPED_TRACE(files.front() + (secure ? ", secure mode" : ", normal mode"));
        FixtureTree drive;
        drive.file("SUB/Long Name A.txt", "chosen");
        drive.file("SUB/Long Name B.txt", "not chosen");
        std::vector<std::string> replaced;
        Script script;
        script.type(" ");
        scanDrive(script);
        if (secure) secureMode(script);
        search(script, 'F', {"LONGNA~1"});
        tagLists(script, "A");
        script.type("FD").act([&] {
            ASSERT_EQ(rename(drive.hostPath("SUB").c_str(), drive.hostPath("OLD").c_str()), 0);
            for (const std::string& name : files) drive.file("SUB/" + name, "a newcomer");
            replaced = drive.wholeTree();
        });
        script.type("Y").shot("erased").type(" ").escape();
        RunResult run = runToExit(script, driveC(drive.root()));

        EXPECT_TRUE(screenShows(run.shot("erased"), "C:\\SUB\\LONGNA~1.TXT"));
        EXPECT_EQ(drive.wholeTree(), replaced);
        EXPECT_EQ(drive.contents("OLD/Long Name A.txt"), "chosen");
    }
}

// A read-only view of the drive as root; elsewhere its directories closed to writing and the
// report made read-only, which keeps names from being made or removed, but leaves the files the
// deletion makes writable again open to the wipe.
struct ReadOnlyDrive {
    FixtureTree tree;
    std::unique_ptr<ReadOnlyView> view;
    std::string path, skipReason;
    bool bindMount = false;

    ReadOnlyDrive() {
        tree.file("TMP1.TXT");
        tree.file("SUB/TMP2.TXT");
        tree.file("OLD.TXT", "old report");
    }
    void seal() {
        path = tree.root();
        if (geteuid() != 0) {
            chmod(tree.hostPath("OLD.TXT").c_str(), 0444);
            chmod(tree.hostPath("SUB").c_str(), 0555);
            chmod(tree.root().c_str(), 0555);
            return;
        }
        view = std::make_unique<ReadOnlyView>(tree.root());
        if (!view->valid()) skipReason = "running as root, and a read-only view is not possible: " + view->reason();
        path = view->path();
        bindMount = true;
    }
};

TEST(FileSystemFaults, OnAReadOnlyDriveNothingIsErasedWipedOrWrittenAndEachRefusalIsSaid) {
    for (bool secure : {false, true}) {
        SCOPED_TRACE(secure ? "secure mode" : "normal mode");
        ReadOnlyDrive drive;
        drive.seal();
        if (!drive.skipReason.empty()) GTEST_SKIP() << drive.skipReason;
        const std::vector<std::string> before = drive.tree.wholeTree();
        Script script;
        script.type(" ");
        scanDrive(script);
        if (secure) secureMode(script);
        search(script, 'F', {"TMP"});
        tagLists(script, "A");
        // Each "press any key" is answered by the Files menu's next choice.
        script.type("FT").line("C:\\NEW.TXT").shot("new refused").type("T");
        script.line("C:\\OLD.TXT").type("Y").shot("overwrite refused").type("D");
        script.type("Y").shot("erase refused").escape();
        search(script, 'F', {"TMP"});
        RunResult run = runToExit(script, driveC(drive.path));

        EXPECT_TRUE(screenShows(run.shot("erase refused"), "not erased: C:\\TMP1.TXT"));
        EXPECT_TRUE(screenShows(run.shot("erase refused"), "not erased: C:\\SUB\\TMP2.TXT"));
        EXPECT_TRUE(screenShows(run.shot("new refused"), "not written: cannot create"));
        EXPECT_TRUE(screenShows(run.shot("overwrite refused"), "not written: cannot create"));
        EXPECT_TRUE(deletedInCatalog().empty());
        EXPECT_EQ(listPaths(), (Lists{{"C:\\TMP1.TXT", "C:\\SUB\\TMP2.TXT"}}));
        std::vector<std::string> after = drive.tree.wholeTree();
        if (!drive.bindMount && secure) {
            // A closed directory keeps the names, not the files' data: the wipe has done its
            // work on the chosen files, and only their names stay.
            EXPECT_TRUE(screenShows(run.shot("erase refused"), "wiped, not erased: C:\\TMP1.TXT"));
            EXPECT_EQ(drive.tree.contents("TMP1.TXT").size(), 2048u);
            EXPECT_EQ(drive.tree.contents("OLD.TXT"), "old report");
        } else {
            EXPECT_EQ(after, before);
        }
    }
}

// A directory whose names cannot be removed while its files stay writable: append-only as root
// (where permissions keep nobody out), closed to writing otherwise.
class NamesKept {
public:
    explicit NamesKept(std::string directory) : directory_(std::move(directory)) {
        if (geteuid() != 0) {
            chmod(directory_.c_str(), 0555);
            held_ = true;
            return;
        }
        int fd = open(directory_.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_APPEND_FL;
            held_ = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (!held_) reason_ = std::string("no append-only directory here: ") + std::strerror(errno);
        if (fd >= 0) close(fd);
    }
    ~NamesKept() {
        if (!held_ || geteuid() != 0) return;
        int fd = open(directory_.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_APPEND_FL;
            ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0) close(fd);
    }
    bool held() const { return held_; }
    const std::string& reason() const { return reason_; }

private:
    std::string directory_, reason_;
    bool held_ = false;
};

unsigned modeOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A refused erase leaves the file's mode as it was: the plain erase never changes it, and the
// wipe, which writes a read-only file, gives it its mode back.
TEST(FileSystemFaults, AnEraseThatIsRefusedLeavesTheFileAndItsModeAndSaysWhetherItWasWiped) {
    for (bool secure : {false, true}) {
        SCOPED_TRACE(secure ? "secure mode" : "normal mode");
        FixtureTree drive;
        drive.file("LOCKED/SECRET.TXT", "the secret");
        drive.file("LOCKED/OTHER.TXT", "not chosen");
        ASSERT_EQ(chmod(drive.hostPath("LOCKED/SECRET.TXT").c_str(), 0444), 0);
        NamesKept kept(drive.hostPath("LOCKED"));
        if (!kept.held()) GTEST_SKIP() << kept.reason();
        Script script;
        script.type(" ");
        scanDrive(script);
        if (secure) secureMode(script);
        search(script, 'F', {"SECRET"});
        tagLists(script, "A");
        script.type("FD").type("Y").shot("refused").escape();
        search(script, 'F', {"SECRET"});
        RunResult run = runToExit(script, driveC(drive.root()));

        const char* said = secure ? "wiped, not erased: C:\\LOCKED\\SECRET.TXT" : "not erased: C:\\LOCKED\\SECRET.TXT";
        EXPECT_TRUE(screenShows(run.shot("refused"), said)) << describeScreen(run.shot("refused"));
        std::string data = drive.contents("LOCKED/SECRET.TXT");
        if (secure) {
            EXPECT_EQ(data.size(), 2048u);
            EXPECT_EQ(data.find("the secret"), std::string::npos);
        } else {
            EXPECT_EQ(data, "the secret");
        }
        EXPECT_EQ(modeOf(drive.hostPath("LOCKED/SECRET.TXT")), 0444u);
        EXPECT_EQ(drive.contents("LOCKED/OTHER.TXT"), "not chosen");
        EXPECT_EQ(listPaths(), (Lists{{"C:\\LOCKED\\SECRET.TXT"}}));  // still there, so still found
    }
}

// A directory on the way that its owner closed after the scan: the file below it is still there,
// so its erase is refused and said, and it keeps its records; it is never taken for a file gone.
// Run as the tree's owner (another user than the superuser, whom no mode keeps out).
TEST(FileSystemFaults, AFileBelowADirectoryClosedSinceTheScanIsRefusedNotTakenForGone) {
    FixtureTree drive;
    drive.file("SHUT/SUB/CHOSEN.TXT", "chosen");
    auto deletion = [&drive] {
        Script script;
        script.type(" ");
        scanDrive(script);
        search(script, 'F', {"CHOSEN"});
        tagLists(script, "A");
        script.act([&drive] { ASSERT_EQ(chmod(drive.hostPath("SHUT").c_str(), 0), 0); });
        script.type("FD").type("Y").shot("refused").escape();
        script.act([&drive] { chmod(drive.hostPath("SHUT").c_str(), 0755); });
        search(script, 'F', {"CHOSEN"});
        RunResult run = runToExit(script, driveC(drive.root()));

        EXPECT_TRUE(screenShows(run.shot("refused"), "not erased: C:\\SHUT\\SUB\\CHOSEN.TXT"))
            << describeScreen(run.shot("refused"));
        EXPECT_TRUE(deletedInCatalog().empty());
        EXPECT_EQ(listPaths(), (Lists{{"C:\\SHUT\\SUB\\CHOSEN.TXT"}}));  // still there, so still found
    };
    if (geteuid() != 0) {
        deletion();
    } else {
        constexpr uid_t kNobody = 65534;
        ASSERT_EQ(lchown(drive.root().c_str(), kNobody, kNobody), 0);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(drive.root())) {
            ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0);
        }
        inOwnMountNamespace([&deletion] {
            ASSERT_EQ(setresgid(kNobody, kNobody, kNobody), 0);
            ASSERT_EQ(setresuid(kNobody, kNobody, kNobody), 0);
            deletion();
        });
    }
    EXPECT_EQ(drive.contents("SHUT/SUB/CHOSEN.TXT"), "chosen");
}

// A list longer than the files the deletion keeps in flight at once: each refusal is said where
// its file stands in the list, the refused files keep their records (the searches still find
// them) and every other file is gone.
TEST(FileSystemFaults, ALongListSaysItsRefusalsInListOrderWhereverTheyStand) {
    FixtureTree drive;
    std::vector<std::string> plain, locked, refusals;
    for (int i = 0; i < 150; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "N%03d.TXT", i);
        bool refused = i == 10 || i == 70 || i == 140;
        (refused ? locked : plain).push_back(name);
        if (refused) refusals.push_back(std::string("not erased: C:\\LOCKED\\") + name);
    }
    drive.emptyFiles("FREE", plain);
    drive.emptyFiles("LOCKED", locked);
    NamesKept kept(drive.hostPath("LOCKED"));
    if (!kept.held()) GTEST_SKIP() << kept.reason();
    Script script;
    script.type(" ");
    scanDrive(script);
    search(script, 'F', {"N"});
    tagLists(script, "A");
    script.type("FD").type("Y").shot("erased").escape();
    search(script, 'F', {"N"});
    RunResult run = runToExit(script, driveC(drive.root()));

    // The last rows of the window: the three refusals in list order, then "press any key".
    const platform::ScreenImage& erased = run.shot("erased");
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(textAt(erased, 22, 20 + i, refusals[static_cast<std::size_t>(i)]));
    EXPECT_TRUE(textAt(erased, 22, 23, "press any key")) << describeScreen(erased);
    EXPECT_EQ(drive.entryCount("FREE"), 0u);
    EXPECT_EQ(drive.entryCount("LOCKED"), 3u);
    EXPECT_EQ(deletedInCatalog().size(), 147u);
    EXPECT_EQ(listPaths(), (Lists{{"C:\\LOCKED\\N010.TXT", "C:\\LOCKED\\N070.TXT", "C:\\LOCKED\\N140.TXT"}}));
}

// Erasing a name needs no permission on the file: a hard link in the drive to a read-only file
// outside it is erased, and the file outside keeps its mode (which the link shares) and its data.
TEST(FileSystemFaults, AHardLinkToAReadOnlyFileOutsideIsErasedAndTheFileKeepsItsMode) {
    for (bool secure : {false, true}) {
        SCOPED_TRACE(secure ? "secure mode" : "normal mode");
        FixtureTree drive, outside;
        outside.file("SHARED.DAT", "not only the drive's");
        ASSERT_EQ(chmod(outside.hostPath("SHARED.DAT").c_str(), 0444), 0);
        ASSERT_EQ(link(outside.hostPath("SHARED.DAT").c_str(), drive.hostPath("LINKED.TMP").c_str()), 0);
        drive.file("PLAIN.TMP");
        Script script;
        script.type(" ");
        scanDrive(script);
        if (secure) secureMode(script);
        search(script, 'E', {"TMP"});
        tagLists(script, "A");
        script.type("FD").type("Y").shot("erased").type(" ").escape();
        RunResult run = runToExit(script, driveC(drive.root()));

        EXPECT_FALSE(screenShows(run.shot("erased"), "erased:")) << describeScreen(run.shot("erased"));
        EXPECT_FALSE(drive.exists("LINKED.TMP"));
        EXPECT_FALSE(drive.exists("PLAIN.TMP"));
        EXPECT_EQ(outside.contents("SHARED.DAT"), "not only the drive's");
        EXPECT_EQ(modeOf(outside.hostPath("SHARED.DAT")), 0444u);
    }
}

std::string readAll(int fd) {
    std::string data;
    char buffer[8192];
    off_t at = 0;
    for (ssize_t n; (n = pread(fd, buffer, sizeof buffer, at)) > 0; at += n) {
        data.append(buffer, static_cast<std::size_t>(n));
    }
    return data;
}

TEST(FileSystemFaults, AFullDiskDuringTheSecureWipeStillOverwritesTheOldDataAndErases) {
    // 4096 bytes take one page of the file system: their records overwrite it in place, and the
    // third record, past the old end, finds no room.
    FullDisk full({{"WIPE.DAT", 4096}, {"KEEP.DAT", 3000}});
    if (!full.valid()) GTEST_SKIP() << "no small file system to fill: " << full.reason();
    const std::string keep = full.tree().contents("KEEP.DAT");
    int held = -1;
    Script script;
    script.type(" ");
    scanDrive(script);
    secureMode(script);
    search(script, 'F', {"WIPE"});
    tagLists(script, "A");
    script.type("FD").act([&] { held = open(full.tree().hostPath("WIPE.DAT").c_str(), O_RDONLY); });
    script.type("Y").shot("erased").escape();
    search(script, 'E', {"DAT"});
    RunResult run = runToExit(script, driveC(full.root()));

    EXPECT_FALSE(screenShows(run.shot("erased"), "not erased")) << describeScreen(run.shot("erased"));
    EXPECT_FALSE(full.tree().exists("WIPE.DAT"));
    EXPECT_EQ(full.tree().contents("KEEP.DAT"), keep);
    ASSERT_GE(held, 0);
    std::string data = readAll(held);
    close(held);
    ASSERT_EQ(data.size(), 4096u);  // two records were written; the file was cut to them
    platform::resetRandom();
    for (std::size_t i = 0; i < 2048; ++i) {
        auto expected = static_cast<char>(32 + platform::randomBelow(25));
        ASSERT_EQ(data[i], expected) << i;
        ASSERT_EQ(data[i + 2048], expected) << i + 2048;
    }
    EXPECT_EQ(listPaths(), (Lists{{"C:\\KEEP.DAT"}}));
}

TEST(FileSystemFaults, AFullDiskDuringTheReportIsSaidAndLeavesNoHalfReport) {
    FixtureTree drive;
    for (int i = 0; i < 40; ++i) drive.file("TMP" + std::to_string(i) + ".TXT");
    FullDisk full({{"OLD.TXT", 10}});
    if (!full.valid()) GTEST_SKIP() << "no small file system to fill: " << full.reason();
    const std::vector<std::string> before = drive.wholeTree();
    Script script;
    script.type(" ");
    scanDrive(script);
    search(script, 'F', {"TMP"});
    tagLists(script, "A");
    script.type("FT").line("D:\\NEW.TXT").shot("full").type(" ").escape();
    search(script, 'F', {"TMP1"});
    RunResult run = runToExit(script, machineWith(false, {{'C', drive.root()}, {'D', full.root()}}));

    EXPECT_TRUE(screenShows(run.shot("full"), "not written: disk full")) << describeScreen(run.shot("full"));
    EXPECT_FALSE(full.tree().exists("NEW.TXT"));
    EXPECT_EQ(full.tree().contents("OLD.TXT").size(), 10u);
    EXPECT_EQ(drive.wholeTree(), before);
    EXPECT_EQ(listPaths().size(), 2u);
}

}  // namespace
}  // namespace zelkor::test
