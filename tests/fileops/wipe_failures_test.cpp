// A wipe that fails is no wipe: a file whose records do not reach its old end, or whose sync,
// cut or close fails, may still hold old data on the disk. It is not erased: its line says
// "not erased: ", the log has "not erased" with "wipe failed: " and the host's words, and the
// file stays where it is, mode and all, so the searches still find it. A failure past the old
// end is no such failure: the old data is covered.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fileops/file_erasure.h"
#include "platform/disk/drives.h"
#include "platform/disk/event_log.h"
#include "platform/machine/machine_services.h"
#include "support/file_calls_recorder.h"
#include "support/fixture_tree.h"
#include "support/log_lines.h"
#include "support/loop_image.h"
#include "support/mount_namespace.h"
#include "support/program_run.h"
#include "support/program_state.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

using Lists = std::vector<std::vector<std::string>>;

std::string fileEvent(const std::string& event, const std::string& name, const std::string& path,
                      const std::string& reason = "") {
    std::string text = "{\"event\": " + quoted(event) + ", \"name\": " + quoted(name) + ", \"path\": " + quoted(path);
    if (!reason.empty()) text += ", \"reason\": " + quoted(reason);
    return text + "}";
}

unsigned modeOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The wipe record a fresh machine's random sequence gives.
std::string wipeRecord() {
    platform::resetRandom();
    std::string record(2048, ' ');
    for (char& c : record) c = static_cast<char>(32 + platform::randomBelow(25));
    return record;
}

// Where data first differs from records up to overwritten and the old contents after it;
// data.size() when nowhere.
std::size_t firstDifference(const std::string& data, const std::string& record, const std::string& old,
                            std::size_t overwritten) {
    for (std::size_t at = 0; at < data.size(); ++at) {
        char expected = at < overwritten ? record[at % record.size()] : at < old.size() ? old[at] : '\0';
        if (data[at] != expected) return at;
    }
    return data.size();
}

// Secure mode, list A the files whose names start with W, tagged and erased; then the same
// search again, to see what the catalog still holds.
Script secureDeletion() {
    Script script;
    script.type(" ");
    scanDrive(script);
    script.type("FMS").escape().escape();
    search(script, 'F', {"W"});
    tagLists(script, "A");
    script.type("FD").type("Y").shot("done").type(" ").escape();
    search(script, 'F', {"W"});
    return script;
}

TEST(WipeFailures, AFileWhoseWipeFailsIsNotErasedAndKeepsWhatTheRecordsDidNotReach) {
    if (!pythonPresent()) GTEST_SKIP() << "python3 is not installed";
    const std::string old(10000, 'o');
    struct Case {
        const char* what;
        std::function<void(FileCallsRecorder&)> fail;
        std::string reason;
        std::size_t overwritten;  // bytes of records at the file's start
        std::size_t length;       // what the file holds after
    } cases[] = {
        {"a write fails part-way", [](FileCallsRecorder& r) { r.failWritesFrom("/WPART.DAT", 5000, EIO); },
         "wipe failed: Input/output error", 5000, 10000},
        {"the disk fills inside the old extent", [](FileCallsRecorder& r) { r.failWritesFrom("/WPART.DAT", 2048, ENOSPC); },
         "wipe failed: No space left on device", 2048, 10000},
        {"the sync fails", [](FileCallsRecorder& r) { r.fail("sync", "/WPART.DAT", EIO); },
         "wipe failed: Input/output error", 10240, 10240},
        {"the cut fails", [](FileCallsRecorder& r) { r.fail("truncate", "/WPART.DAT", EIO); },
         "wipe failed: Input/output error", 10240, 10240},
        {"the close fails", [](FileCallsRecorder& r) { r.fail("close", "/WPART.DAT", EIO); },
         "wipe failed: Input/output error", 10240, 10240},
    };
    const std::string record = wipeRecord();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureTree drive, outside;
        drive.file("WPART.DAT", old);
        drive.file("WHOLE.DAT", "wiped whole");
        ASSERT_EQ(chmod(drive.hostPath("WPART.DAT").c_str(), 0444), 0);
        const std::string log = outside.hostPath("zelkor.log");
        platform::MachineSetup setup = driveC(drive.root());
        setup.logFile = log;
        FileCallsRecorder recorder;
        c.fail(recorder);
        Script script = secureDeletion();
        RunResult run = runToExit(script, setup);

        EXPECT_TRUE(screenShows(run.shot("done"), "not erased: C:\\WPART.DAT")) << describeScreen(run.shot("done"));
        EXPECT_FALSE(drive.exists("WHOLE.DAT"));
        ASSERT_TRUE(drive.exists("WPART.DAT"));
        const std::string data = drive.contents("WPART.DAT");
        ASSERT_EQ(data.size(), c.length);
        EXPECT_EQ(firstDifference(data, record, old, c.overwritten), data.size());
        EXPECT_EQ(modeOf(drive.hostPath("WPART.DAT")), 0444u);
        EXPECT_EQ(listPaths(), (Lists{{"C:\\WPART.DAT"}}));
        const std::vector<std::string> events = logEvents(log);
        ASSERT_EQ(events.size(), 3u);
        EXPECT_EQ(events[1], fileEvent("wiped", "C:\\WHOLE.DAT", drive.hostPath("WHOLE.DAT")));
        EXPECT_EQ(events[2], fileEvent("not erased", "C:\\WPART.DAT", drive.hostPath("WPART.DAT"), c.reason));
    }
}

// A list longer than the wipes the deletion runs at once, three of whose wipes fail: each failure
// is said where its file stands in the list, the log has every file's line in list order, and
// only the files whose wipe failed are left.
TEST(WipeFailures, InALongListEachFailedWipeIsSaidWhereItsFileStandsAndTheLogKeepsTheListsOrder) {
    if (!pythonPresent()) GTEST_SKIP() << "python3 is not installed";
    FixtureTree drive, outside;
    FileCallsRecorder recorder;
    std::vector<std::string> expected, left, leftOnDisk;
    std::vector<int> failing{10, 70, 140};
    std::vector<std::string> refusals;
    for (int i = 0; i < 150; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "W%03d.DAT", i);
        drive.file(name, std::string(3000, 'o'));
        const std::string shown = std::string("C:\\") + name;
        if (std::find(failing.begin(), failing.end(), i) != failing.end()) {
            leftOnDisk.push_back(name);
            recorder.fail("sync", std::string("/") + name, EIO);
            expected.push_back(fileEvent("not erased", shown, drive.hostPath(name), "wipe failed: Input/output error"));
            refusals.push_back("not erased: " + shown);
            left.push_back(shown);
        } else {
            expected.push_back(fileEvent("wiped", shown, drive.hostPath(name)));
        }
    }
    const std::string log = outside.hostPath("zelkor.log");
    platform::MachineSetup setup = driveC(drive.root());
    setup.logFile = log;
    Script script = secureDeletion();
    RunResult run = runToExit(script, setup);

    const platform::ScreenImage& done = run.shot("done");
    for (std::size_t i = 0; i < refusals.size(); ++i) {
        EXPECT_TRUE(textAt(done, 22, 20 + static_cast<int>(i), refusals[i])) << describeScreen(done);
    }
    EXPECT_TRUE(textAt(done, 22, 23, "press any key")) << describeScreen(done);
    std::vector<std::string> events = logEvents(log);
    ASSERT_EQ(events.size(), expected.size() + 1);
    events.erase(events.begin());  // the scan's
    EXPECT_EQ(events, expected);
    EXPECT_EQ(listPaths(), Lists{left});
    std::vector<std::string> onDisk;
    for (const auto& file : drive.snapshot()) onDisk.push_back(file.first);
    EXPECT_EQ(onDisk, leftOnDisk);
}

// The records cover the old length before the disk fills: the rest is slack past the old end,
// and the file counts as wiped. A file whose old length ends within the first record needs no
// second one.
TEST(WipeFailures, AFailurePastTheOldEndStillWipesTheFileWhole) {
    FixtureTree drive;
    drive.file("WFULL.DAT", std::string(4096, 'o'));
    FileCallsRecorder recorder;
    recorder.failWritesFrom("/WFULL.DAT", 4096, ENOSPC);
    Script script = secureDeletion();
    RunResult run = runToExit(script, driveC(drive.root()));

    EXPECT_FALSE(screenShows(run.shot("done"), "not erased")) << describeScreen(run.shot("done"));
    EXPECT_FALSE(drive.exists("WFULL.DAT"));
    EXPECT_EQ(recorder.bytesWrittenTo("/WFULL.DAT"), 4096);
    EXPECT_EQ(listPaths(), Lists{});
}

// On a full disk: a sparse file whose hole past its first page the records cannot fill is said
// and kept whole.
void expectKeptOnAFullDisk(const FixtureTree& drive) {
    ASSERT_EQ(truncate(drive.hostPath("WSPARSE.DAT").c_str(), 64 * 1024), 0);  // a hole costs no room
    Script script = secureDeletion();
    RunResult run = runToExit(script, driveC(drive.root()));
    platform::unmapAllDrives();  // the drive's descriptors would keep a file system busy

    EXPECT_TRUE(screenShows(run.shot("done"), "not erased: C:\\WSPARSE.DAT")) << describeScreen(run.shot("done"));
    ASSERT_TRUE(drive.exists("WSPARSE.DAT"));
    EXPECT_EQ(drive.contents("WSPARSE.DAT").size(), 64u * 1024);
    EXPECT_EQ(listPaths(), (Lists{{"C:\\WSPARSE.DAT"}}));
}

// The same on real file systems: a tmpfs of a few pages, and an ext4 through a loop device
// (made without blocks kept for the superuser, so that it fills for the tests too).
TEST(WipeFailures, ASparseFileOnAFullDiskIsNotErased) {
    {
        SCOPED_TRACE("tmpfs");
        FullDisk full({{"WSPARSE.DAT", 100}});
        if (!full.valid()) GTEST_SKIP() << "no small file system to fill: " << full.reason();
        expectKeptOnAFullDisk(full.tree());
    }
    SCOPED_TRACE("ext4");
    FixtureTree drive;
    LoopImage disk(drive.root(), "-m 0", 16);
    if (!disk.valid()) GTEST_SKIP() << "no ext4 of its own here: " << disk.reason();
    drive.file("WSPARSE.DAT", std::string(100, 'o'));
    int fd = open(drive.hostPath("FILLER").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    static const std::string chunk(64 * 1024, 'f');
    for (std::size_t size : {chunk.size(), std::size_t{512}}) {
        while (write(fd, chunk.data(), size) > 0) {
        }
    }
    fsync(fd);
    close(fd);
    expectKeptOnAFullDisk(drive);
}

// A file the host will not open for writing is not erased unwiped either: the user asked for its
// data to be overwritten. Another user's file in a directory open to all: its name could go,
// its data could not be reached.
TEST(WipeFailures, AFileTheHostWillNotLetBeWrittenIsNotErasedEither) {
    if (geteuid() != 0) GTEST_SKIP() << "making another user's file needs the superuser";
    FixtureTree drive, outside;
    drive.file("WLOCK.DAT", "the secret");
    ASSERT_EQ(chmod(drive.root().c_str(), 0777), 0);
    ASSERT_EQ(chmod(outside.root().c_str(), 0777), 0);
    const std::string log = outside.hostPath("zelkor.log");
    inOwnMountNamespace([&] {
        ASSERT_EQ(setresgid(65534, 65534, 65534), 0);
        ASSERT_EQ(setresuid(65534, 65534, 65534), 0);
        std::string error;
        ASSERT_TRUE(platform::mapDrive(3, drive.root(), error)) << error;
        ASSERT_TRUE(platform::openEventLog(log, error)) << error;
        fileops::WipeBuffer wipe;
        fileops::fillWipeBuffer(wipe);
        std::string hostPath;
        fileops::startCataloguedErase("C:\\WLOCK.DAT", hostPath, &wipe);
        fileops::Erasure erasure = fileops::finishCataloguedErase("C:\\WLOCK.DAT", hostPath);
        EXPECT_TRUE(fileops::writeHeldEvents());
        platform::closeEventLog();
        EXPECT_EQ(erasure.outcome, fileops::Outcome::refused);
    });
    EXPECT_EQ(drive.contents("WLOCK.DAT"), "the secret");
    std::ifstream in(log);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find(R"("event":"not erased")"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find(R"("reason":"wipe failed: Permission denied")"), std::string::npos) << text.str();
}

}  // namespace
}  // namespace zelkor::test
