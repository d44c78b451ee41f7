// What makes a write last, call by call: the wipe's records are synced before the file is cut,
// closed and erased; a report is synced before it is said to be written, and a replacement
// under its own name before it takes the old one's;
// the log is synced at the end of each report and each list, and closed at the end. Every call
// is seen with its result through a recorder in place of the host's calls.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/disk/event_log.h"
#include "support/file_calls_recorder.h"
#include "support/fixture_tree.h"
#include "support/program_run.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

using Calls = std::vector<std::string>;

TEST(SyncedWrites, TheWipeTheReportAndTheLogAreSyncedBeforeTheyAreLetGo) {
    FixtureTree drive, outside;
    drive.file("WIPE.DAT", std::string(5000, 'o'));
    drive.file("OLD.TXT", "old report");
    platform::MachineSetup setup = driveC(drive.root());
    setup.logFile = outside.hostPath("zelkor.log");
    FileCallsRecorder recorder;
    Script script;
    script.type(" ");
    scanDrive(script);
    script.type("FMS").escape().escape();
    search(script, 'F', {"WIPE"});
    tagLists(script, "A");
    script.type("FT").line("C:\\OLD.TXT").type("Y").escape();
    script.type("FD").type("Y").shot("done").type(" ").escape();
    RunResult run = runToExit(script, setup);
    platform::closeEventLog();

    EXPECT_FALSE(screenShows(run.shot("done"), "not erased")) << describeScreen(run.shot("done"));
    EXPECT_FALSE(drive.exists("WIPE.DAT"));
    EXPECT_EQ(drive.contents("OLD.TXT"), "C:\\WIPE.DAT\r\n");
    // Three records cover the 5000 bytes; they are synced first, then the file is cut to them.
    EXPECT_EQ(recorder.bytesWrittenTo("/WIPE.DAT"), 3 * 2048);
    EXPECT_EQ(recorder.callsOn("/WIPE.DAT"), (Calls{"sync 0", "truncate 6144 0", "close 0"}));
    // The new report is synced and closed while it still has a name of its own.
    EXPECT_EQ(recorder.callsOn(".tmp"), (Calls{"sync 0", "close 0"}));
    EXPECT_EQ(recorder.callsOn("/OLD.TXT"), Calls{});
    EXPECT_EQ(recorder.callsOn("/zelkor.log"), (Calls{"syncData 0", "syncData 0", "close 0"}));
}

// A report under a name not taken yet, on a disk that fails as the host writes the data out (an
// error told only by the sync): said as not written, and no half report is left under the name.
TEST(SyncedWrites, ANewReportWhoseDataTheDiskFailsToTakeIsSaidNotWrittenAndLeavesNoFile) {
    FixtureTree drive;
    drive.file("KEEP.TXT", "kept");
    for (const bool diskFails : {false, true}) {
        SCOPED_TRACE(diskFails ? "the sync fails" : "the sync succeeds");
        FileCallsRecorder recorder;
        if (diskFails) recorder.fail("sync", "/NEW.TXT", EIO);
        Script script;
        script.type(" ");
        scanDrive(script);
        search(script, 'F', {"KEEP"});
        tagLists(script, "A");
        script.type("FT").line("C:\\NEW.TXT").shot("written").type(" ").escape();
        RunResult run = runToExit(script, driveC(drive.root()));

        EXPECT_EQ(recorder.callsOn("/NEW.TXT"),
                  (Calls{diskFails ? "sync -1 Input/output error" : "sync 0", "close 0"}));
        EXPECT_EQ(screenShows(run.shot("written"), "not written: write error"), diskFails)
            << describeScreen(run.shot("written"));
        EXPECT_EQ(drive.exists("NEW.TXT"), !diskFails);
        if (!diskFails) {
            EXPECT_EQ(drive.contents("NEW.TXT"), "C:\\KEEP.TXT\r\n");
        }
        drive.remove("NEW.TXT");
    }
    EXPECT_EQ(drive.contents("KEEP.TXT"), "kept");
}

}  // namespace
}  // namespace zelkor::test
