// Sessions of the real program in a real terminal with --trash and --log: what it trashed is
// what trash-list shows and trash-restore brings back (names taken in the trash included), secure
// mode wipes and erases, a refusal is shown and recorded, and a file on a file system of its own
// goes to the trash at that file system's top. The log is read back by python3's json.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "process_run.h"
#include "support/log_lines.h"
#include "terminal_fixture.h"

namespace zelkor::test {
namespace {

namespace fs = std::filesystem;

// The keys from the splash to a tagged list A of the files whose names begin with TMP.
std::vector<SessionStep> scanAndTagTmp() {
    return {
        {typeText("F"), shows("Select drive")},
        {typeText("S"), shows("Select Drive:")},
        {typeText("C"), shows("press any key")},
        {typeText("S"), shows("First letters")},
        {typeText("F"), shows("Enter string 1:")},
        {typeLine("tmp"), shows("Enter string 2:")},
        {pressKey("Enter"), shows("press any key")},
        {pressKey("Escape"), hides("First letters")},
        {typeText("L"), shows("dRop")},
        {typeText("T"), shows("List to (un)tag:")},
        {typeText("A"), shows("List A <tagged>")},
        {pressKey("Enter"), hides("List to (un)tag:")},
        {pressKey("Escape"), hides("dRop")},
    };
}

std::vector<SessionStep> secureMode() {
    return {
        {typeText("F"), shows("Select drive")},
        {typeText("M"), shows("ormal")},
        {typeText("S"), shows("ecure")},
        {pressKey("Escape"), hides("ormal")},
        {pressKey("Escape"), hides("Select drive")},
    };
}

// The question says where the files go: to the trash, or, in secure mode, not.
std::vector<SessionStep> deleteTagged(const std::string& question = "delete to the trash (y/n)") {
    return {
        {typeText("F"), shows("Select drive")},
        {typeText("D"), shows(question)},
        {typeText("Y"), shows("press any key")},
    };
}

std::vector<SessionStep> exitProgram() {
    return {
        {pressKey("Escape"), hides("Select drive")},  // answers the wait, then closes the Files menu
        {typeText("F"), shows("Select drive")},
        {typeText("E"), shows("Are you sure(y/n)?")},
        {typeText("Y"), shows("Thank you for using ZL 2.0")},
        {typeText("q"), shows("STATUS=0")},
    };
}

std::vector<SessionStep> operator+(std::vector<SessionStep> a, const std::vector<SessionStep>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class TrashSession : public TerminalRun {
protected:
    void SetUp() override {
        TerminalRun::SetUp();
        if (IsSkipped()) return;
        if (!pythonPresent()) GTEST_SKIP() << "python3 is not installed";
        data_ = dir_ + "/data";
        log_ = dir_ + "/zelkor.log";
    }

    void makeFile(const std::string& path, const std::string& contents) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << contents;
    }
    std::string contentsOf(const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The program in an 80 x 25 screen-type terminal, its home trash under the test's directory.
    // With a prefix the command runs in a shell of the prefix's making ("sh -c \"..."), whose
    // status is echoed from inside.
    void start(const std::string& drive, const std::string& prefix = "", const std::string& after = "") {
        TmuxSession& t = openTerminal("screen-256color");
        t.runLine(prefix + "XDG_DATA_HOME='" + data_ + "' '" + binary_ + "' --drive C='" + drive + "' --trash --log '" +
                  log_ + "'; echo STATUS=" + (prefix.empty() ? "$?" : "\\$?") + after);
        ASSERT_TRUE(t.waitForText("Zelkor v2.0")) << t.capture();
    }

    // trash-cli's own view, run with the test's home trash: trash-list, or trash-restore in
    // directory restoring the entry whose original path is path.
    ProcessResult trashCli(const std::string& command, const std::string& directory = ".", const std::string& input = "") {
        return runProcess({"sh", "-c", "cd '" + directory + "' && XDG_DATA_HOME='" + data_ + "' " + command}, input);
    }
    bool restore(const std::string& directory, const std::string& path) {
        ProcessResult listing = trashCli("trash-restore", directory, "\n");
        std::istringstream lines(listing.out);
        for (std::string line; std::getline(lines, line);) {
            std::size_t end = line.find(' ' + path);
            if (end == std::string::npos || line.size() != end + 1 + path.size()) continue;
            std::string index = std::to_string(std::stoi(line));
            return trashCli("trash-restore", directory, index + "\n").status == 0;
        }
        ADD_FAILURE() << "trash-restore offers no " << path << ":\n" << listing.out;
        return false;
    }

    std::string data_, log_;
};

TEST_F(TrashSession, TrashListAndTrashRestoreSeeWhatWasTrashedTakenNamesIncluded) {
    if (!programOnPath("trash-list") || !programOnPath("trash-restore")) {
        GTEST_SKIP() << "trash-cli (trash-list, trash-restore) is not installed";
    }
    const std::string drive = dir_ + "/drive";
    makeFile(drive + "/TMP1.TXT", "top tmp1\n");
    makeFile(drive + "/sub/TMP1.TXT", "sub tmp1\n");
    makeFile(drive + "/sub/tmp2.dat", "sub tmp2\n");
    makeFile(drive + "/KEEP.TXT", "keep\n");
    makeFile(dir_ + "/elsewhere/TMP1.TXT", "trashed before\n");
    ASSERT_EQ(trashCli("trash-put '" + dir_ + "/elsewhere/TMP1.TXT'").status, 0);

    start(drive);
    ASSERT_TRUE(session_->play(scanAndTagTmp() + deleteTagged() + exitProgram()));

    EXPECT_EQ(contentsOf(data_ + "/Trash/files/TMP1.TXT"), "trashed before\n");
    EXPECT_EQ(contentsOf(data_ + "/Trash/files/TMP1.TXT_2"), "top tmp1\n");
    EXPECT_EQ(contentsOf(data_ + "/Trash/files/TMP1.TXT_3"), "sub tmp1\n");
    ProcessResult listed = trashCli("trash-list");
    for (const std::string& path : {dir_ + "/elsewhere/TMP1.TXT", drive + "/TMP1.TXT", drive + "/sub/TMP1.TXT",
                                    drive + "/sub/tmp2.dat"}) {
        EXPECT_NE(listed.out.find(" " + path + "\n"), std::string::npos) << path << " not in:\n" << listed.out;
    }
    EXPECT_TRUE(restore(drive + "/sub", drive + "/sub/TMP1.TXT"));
    EXPECT_TRUE(restore(drive, drive + "/TMP1.TXT"));
    EXPECT_EQ(contentsOf(drive + "/TMP1.TXT"), "top tmp1\n");
    EXPECT_EQ(contentsOf(drive + "/sub/TMP1.TXT"), "sub tmp1\n");
    EXPECT_FALSE(fs::exists(drive + "/sub/tmp2.dat"));

    std::vector<std::string> events = logEvents(log_);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_NE(events[0].find("\"event\": \"scan\""), std::string::npos) << events[0];
    EXPECT_EQ(events[1], "{\"event\": \"trashed\", \"name\": \"C:\\\\TMP1.TXT\", \"path\": " + quoted(drive + "/TMP1.TXT") +
                             ", \"trash_path\": " + quoted(data_ + "/Trash/files/TMP1.TXT_2") + "}");
    EXPECT_EQ(events[2], "{\"event\": \"trashed\", \"name\": \"C:\\\\SUB\\\\TMP1.TXT\", \"path\": " +
                             quoted(drive + "/sub/TMP1.TXT") + ", \"trash_path\": " +
                             quoted(data_ + "/Trash/files/TMP1.TXT_3") + "}");
}

TEST_F(TrashSession, SecureModeWipesAndErasesAndTrashesNothing) {
    const std::string drive = dir_ + "/drive";
    makeFile(drive + "/TMP1.TXT", "secret\n");
    makeFile(drive + "/KEEP.TXT", "keep\n");
    start(drive);
    ASSERT_TRUE(session_->play(scanAndTagTmp() + secureMode() + deleteTagged("delete, not to the trash (y/n)")));
    EXPECT_NE(session_->capture().find("WARNING-Secure Mode is set"), std::string::npos) << session_->capture();
    ASSERT_TRUE(session_->play(exitProgram()));

    EXPECT_FALSE(fs::exists(drive + "/TMP1.TXT"));
    EXPECT_TRUE(fs::exists(drive + "/KEEP.TXT"));
    EXPECT_FALSE(fs::exists(data_ + "/Trash/files/TMP1.TXT"));
    std::vector<std::string> events = logEvents(log_);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], "{\"event\": \"wiped\", \"name\": \"C:\\\\TMP1.TXT\", \"path\": " + quoted(drive + "/TMP1.TXT") + "}");
}

TEST_F(TrashSession, ARefusalIsShownAndRecordedWithTheHostsReason) {
    const std::string drive = dir_ + "/drive";
    makeFile(drive + "/locked/TMP1.TXT", "stays\n");
    if (runProcess({"chattr", "+a", drive + "/locked"}).status != 0) GTEST_SKIP() << "chattr +a is not possible here";
    start(drive);
    ASSERT_TRUE(session_->play(scanAndTagTmp() + deleteTagged()));
    std::string screen = session_->capture();
    runProcess({"chattr", "-a", drive + "/locked"});
    EXPECT_NE(screen.find("not erased: C:\\LOCKED\\TMP1.TXT"), std::string::npos) << screen;
    ASSERT_TRUE(session_->play(exitProgram()));

    EXPECT_EQ(contentsOf(drive + "/locked/TMP1.TXT"), "stays\n");
    std::vector<std::string> events = logEvents(log_);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], "{\"event\": \"not erased\", \"name\": \"C:\\\\LOCKED\\\\TMP1.TXT\", \"path\": " +
                             quoted(drive + "/locked/TMP1.TXT") + ", \"reason\": \"Operation not permitted\"}");
    EXPECT_TRUE(fs::is_empty(data_ + "/Trash/info")) << "no info stays for a file that stayed";
}

// The drive is a small tmpfs of its own (mounted in a mount namespace that unshare makes for the
// session's command, seen nowhere else): its files go to .Trash-0 at its top, which a second scan
// does not catalogue, and trash-list and trash-restore, run in the same namespace, find them.
TEST_F(TrashSession, AFileOnAFileSystemOfItsOwnGoesToTheTrashAtItsTop) {
    ProcessResult probe = runProcess({"unshare", "-m", "sh", "-c", "mount -t tmpfs -o size=1m probe '" + dir_ + "'"});
    if (probe.status != 0) GTEST_SKIP() << "mounts in a mount namespace are not allowed here: " << probe.err;
    const bool cli = programOnPath("trash-list") && programOnPath("trash-restore");
    const std::string drive = dir_ + "/fs";
    fs::create_directories(drive);
    const std::string setUp = "unshare -m sh -c \"mount -t tmpfs -o size=1m zelkor-drive '" + drive +
                              "' && printf 'on tmpfs\\n' > '" + drive + "/TMP1.TXT' && printf k > '" + drive +
                              "/KEEP.TXT' && ";
    std::string after = "; cat '" + drive + "/.Trash-0/info/TMP1.TXT.trashinfo' > '" + dir_ + "/info.txt'";
    if (cli) {
        after += "; XDG_DATA_HOME='" + data_ + "' trash-list > '" + dir_ + "/list.txt'; cd '" + drive +
                 "' && echo 0 | XDG_DATA_HOME='" + data_ + "' trash-restore > /dev/null; cat '" + drive +
                 "/TMP1.TXT' > '" + dir_ + "/restored.txt'";
    }
    after += "; " + finishedMark("finished.txt");
    start(drive, setUp, after + "\"");
    ASSERT_TRUE(session_->play(scanAndTagTmp() + deleteTagged() + std::vector<SessionStep>{
        {pressKey("Escape"), hides("Select drive")},  // answers the wait, then closes the Files menu
        {typeText("F"), shows("Select drive")},
        {typeText("S"), shows("Select Drive:")},
        {typeText("C"), shows("press any key")},
    }));
    std::string rescan = session_->capture();
    EXPECT_NE(rescan.find("Directories 1"), std::string::npos) << rescan;
    EXPECT_NE(rescan.find("Files       1"), std::string::npos) << "the trash is not catalogued:\n" << rescan;
    ASSERT_TRUE(session_->play({
        {pressKey("Escape"), hides("Drive Selection")},
        {typeText("F"), shows("Select drive")},
        {typeText("E"), shows("Are you sure(y/n)?")},
        {typeText("Y"), shows("Thank you for using ZL 2.0")},
        {typeText("q"), shows("STATUS=0")},
    }));
    ASSERT_TRUE(waitUntilFinished("finished.txt"));
    EXPECT_NE(contentsOf(dir_ + "/info.txt").find("\nPath=TMP1.TXT\n"), std::string::npos) << contentsOf(dir_ + "/info.txt");
    EXPECT_FALSE(fs::exists(data_)) << "nothing went to the home trash on another file system";
    std::vector<std::string> events = logEvents(log_);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1], "{\"event\": \"trashed\", \"name\": \"C:\\\\TMP1.TXT\", \"path\": " + quoted(drive + "/TMP1.TXT") +
                             ", \"trash_path\": " + quoted(drive + "/.Trash-0/files/TMP1.TXT") + "}");
    if (!cli) GTEST_SKIP() << "trash-cli is not installed: trash-list and trash-restore not tried";
    EXPECT_NE(contentsOf(dir_ + "/list.txt").find(" " + drive + "/TMP1.TXT"), std::string::npos)
        << contentsOf(dir_ + "/list.txt");
    EXPECT_EQ(contentsOf(dir_ + "/restored.txt"), "on tmpfs\n");
}

}  // namespace
}  // namespace zelkor::test
