// What makes a write last, call by call: the wipe's records are synced before the file is cut,
// closed and erased; a new report is synced under its own name before it takes the old one's;
// the log is synced at the end of each report and each list, and closed at the end. Every call
// is seen with its result through a recorder in place of the host's calls.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zelkor::test
