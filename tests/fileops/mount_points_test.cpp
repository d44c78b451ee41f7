// A file of another place bind-mounted over a catalogued name, already at the scan or only once
// the question is asked: it is not part of the drive, so the deletion and the text output never
// write, wipe, change or erase it. Each case runs in a mount namespace of its own.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <string>

#include "support/fixture_tree.h"
#include "support/mount_namespace.h"
#include "support/program_run.h"
#include "support/program_state.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

unsigned modeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The drive holds V.TMP and W.TMP; OUTSIDE/SECRET is what may be mounted on V.TMP: read-only
// for the wipe, which would have made it writable; writable and with a second hard link for the
// report, which would have been written into it in place.
struct MountedOverAName {
    FixtureTree drive, outside;
    unsigned mode;
    bool mounted = false;
    std::string reason;

    explicit MountedOverAName(unsigned secretMode) : mode(secretMode) {
        drive.file("V.TMP", "the drive's own");
        drive.file("W.TMP", "chosen");
        outside.file("SECRET", "not the drive's");
        chmod(outside.hostPath("SECRET").c_str(), mode);
        if (mode & S_IWUSR) link(outside.hostPath("SECRET").c_str(), outside.hostPath("SECOND").c_str());
    }
    void mount() {
        reason = bindMount(outside.hostPath("SECRET"), drive.hostPath("V.TMP"));
        mounted = reason.empty();
    }
    // The file outside as it was, and, once the mount is gone, the drive's own file under it.
    void expectUntouched() {
        EXPECT_EQ(outside.contents("SECRET"), "not the drive's");
        EXPECT_EQ(modeOf(outside.hostPath("SECRET")), mode);
        ASSERT_EQ(umount2(drive.hostPath("V.TMP").c_str(), 0), 0);
        EXPECT_EQ(drive.contents("V.TMP"), "the drive's own");
        EXPECT_EQ(modeOf(drive.hostPath("V.TMP")), 0644u);
    }
};

TEST(MountPoints, AFileMountedOverACataloguedNameIsNeverWipedOrErased) {
    for (bool secure : {true, false})
    for (bool atScan : {true, false}) {
        SCOPED_TRACE(std::string(secure ? "secure mode, " : "normal mode, ") +
                     (atScan ? "mounted at the scan" : "mounted at the question"));
        MountedOverAName setup(0444);
        inOwnMountNamespace([&] {
            if (atScan) setup.mount();
            Script script;
            script.type(" ");
            scanDrive(script);
            if (secure) script.type("FMS").escape().escape();
            search(script, 'E', {"TMP"});
            tagLists(script, "A");
            script.type("FD").act([&] { if (!atScan) setup.mount(); });
            script.shot("question").type("Y").shot("erased").type(" ").escape();
            RunResult run = runToExit(script, driveC(setup.drive.root()));
            if (!setup.mounted) GTEST_SKIP() << setup.reason;

            // Present at the scan, the mount point was never catalogued.
            EXPECT_EQ(screenShows(run.shot("question"), "C:\\V.TMP"), !atScan) << describeScreen(run.shot("question"));
            EXPECT_EQ(screenShows(run.shot("erased"), "not erased: C:\\V.TMP"), !atScan)
                << describeScreen(run.shot("erased"));
            EXPECT_FALSE(setup.drive.exists("W.TMP"));
            setup.expectUntouched();
        });
    }
}

TEST(MountPoints, TheTextOutputNeverWritesOverAMountedName) {
    for (bool atScan : {true, false}) {
        SCOPED_TRACE(atScan ? "mounted at the scan" : "mounted after the scan");
        MountedOverAName setup(0644);
        inOwnMountNamespace([&] {
            if (atScan) setup.mount();
            Script script;
            script.type(" ");
            scanDrive(script);
            search(script, 'E', {"TMP"});
            tagLists(script, "A");
            script.act([&] { if (!atScan) setup.mount(); });
            script.type("FT").line("C:\\V.TMP").shot("refused").escape().escape();
            RunResult run = runToExit(script, driveC(setup.drive.root()));
            if (!setup.mounted) GTEST_SKIP() << setup.reason;

            EXPECT_TRUE(screenShows(run.shot("refused"), "not written: cannot create"))
                << describeScreen(run.shot("refused"));
            setup.expectUntouched();
        });
    }
}

}  // namespace
}  // namespace zelkor::test
