// The deletion with the trash and the event log (--trash, --log FILE), through the real dialogs:
// files go into the trash in normal mode and are wiped and erased in secure mode, every file
// handled has its line in the log, refusals carry the host's reason, a log that cannot be written
// stops the deletion after the file in hand (and the files in flight with it, which are finished
// and logged), and the scan and the report are recorded. The windows show what they show
// without either option, but for the question, which says where the files go.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "catalog/records.h"
#include "files_menu_cells.h"
#include "support/file_access.h"
#include "support/file_calls_recorder.h"
#include "support/fixture_tree.h"
#include "support/log_lines.h"
#include "support/program_run.h"
#include "support/program_state.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

using Lists = std::vector<std::vector<std::string>>;

ExpectedRow deletionRow(int row, const std::string& text) {
    int cells = 0;  // one a character: the text is UTF-8
    for (char c : text) cells += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return {row, besideFilesMenu(row, {{"│", 0x74}, {text, 0x74}, blanks(44 - cells, 0x74),
                                       {"│", 0x74}, blanks(1, 0x07), fill(0x17)})};
}

std::string scanEvent(const std::string& root, int directories, int files, const std::vector<std::string>& notRead = {}) {
    std::string list;
    for (const std::string& p : notRead) list += (list.empty() ? "{\"path\": " : ", {\"path\": ") + quoted(p) + "}";
    return "{\"directories\": " + std::to_string(directories) + ", \"dirs_not_read\": " +
           std::to_string(notRead.size()) + ", \"drive\": \"C\", \"event\": \"scan\", \"files\": " +
           std::to_string(files) + ", \"not_read\": [" + list + "], \"path\": " + quoted(root) + "}";
}

std::string fileEvent(const std::string& event, const std::string& name, const std::string& path,
                      const std::string& trashPath = "", const std::string& reason = "") {
    std::string text = "{\"event\": " + quoted(event) + ", \"name\": " + quoted(name) + ", \"path\": " + quoted(path);
    if (!reason.empty()) text += ", \"reason\": " + quoted(reason);
    if (!trashPath.empty()) text += ", \"trash_path\": " + quoted(trashPath);
    return text + "}";
}

class TrashAndLog : public ::testing::Test {
protected:
    void SetUp() override {
        if (!pythonPresent()) GTEST_SKIP() << "python3 is not installed";
        drive.file("TMP1.TXT");
        drive.file("SUB/TMP2.TXT");
        drive.file("KEEP.TXT");
        home = outside.hostPath("data/Trash");
        log = outside.hostPath("zelkor.log");
    }

    platform::MachineSetup machine(bool trash = true) const {
        platform::MachineSetup setup = driveC(drive.root());
        setup.trash = trash;
        setup.homeTrash = home;
        setup.logFile = log;
        return setup;
    }

    // The same machine with a tree of the test's own as drive C, and no log from before.
    platform::MachineSetup machineOver(const FixtureTree& tree, bool trash) const {
        std::remove(log.c_str());
        platform::MachineSetup setup = machine(trash);
        setup.driveDirectory[3] = tree.root();
        return setup;
    }

    // Scan, list A the TMP files, tagged; Files, Delete files, yes.
    Script deletion(bool secure) const {
        Script script;
        script.type(" ");
        scanDrive(script);
        if (secure) script.type("FMS").escape().escape();
        search(script, 'F', {"TMP"});
        tagLists(script, "A");
        script.type("FD").type("Y").shot("done").escape();
        return script;
    }

    void TearDown() override { unlimitLog(); }

    rlim_t logSize() const {
        struct stat st {};
        stat(log.c_str(), &st);
        return static_cast<rlim_t>(st.st_size);
    }

    // From now on the log may grow by room bytes and no more: a file size limit, with SIGXFSZ
    // ignored so that a write past it fails rather than ending the run. unlimitLog (and the
    // fixture's end) puts the limit back.
    void limitLogGrowth(rlim_t room) {
        std::signal(SIGXFSZ, SIG_IGN);
        if (!limited) getrlimit(RLIMIT_FSIZE, &unlimited);
        limited = true;
        rlimit limit = unlimited;
        limit.rlim_cur = logSize() + room;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    void unlimitLog() {
        if (limited) setrlimit(RLIMIT_FSIZE, &unlimited);
        limited = false;
    }

    // Scans, erases the list of the files whose names begin with P (one file, its line as long as
    // those to come), then lists and tags as list A the files whose names begin with next;
    // lineBytes is the probe's line length once its deletion ran.
    void probeThenTag(Script& script, const std::string& next, rlim_t& lineBytes) {
        script.type(" ");
        scanDrive(script);
        search(script, 'F', {"P"});
        tagLists(script, "A");
        script.act([this] { probeStart = logSize(); });
        script.type("FD").type("Y").type(" ");
        search(script, 'F', {next.c_str()});
        tagLists(script, "A");
        script.act([this, &lineBytes] { lineBytes = logSize() - probeStart; });
    }

    FixtureTree drive, outside;
    std::string home, log;

private:
    rlimit unlimited{};
    bool limited = false;
    rlim_t probeStart = 0;  // the log's size before the probe's deletion
};

TEST_F(TrashAndLog, NormalModeMovesEveryFileIntoTheTrashAndRecordsWhereItWent) {
    Script script = deletion(false);
    RunResult run = runToExit(script, machine());

    EXPECT_TRUE(rowsMatch(run.shot("done"), {
        deletionRow(7, "C:\\TMP1.TXT"),
        deletionRow(8, "C:\\SUB\\TMP2.TXT"),
        deletionRow(9, "delete to the trash (y/n)"),
        deletionRow(10, "press any key"),
        deletionRow(11, ""),
    }));
    EXPECT_FALSE(drive.exists("TMP1.TXT"));
    EXPECT_FALSE(drive.exists("SUB/TMP2.TXT"));
    EXPECT_EQ(outside.contents("data/Trash/files/TMP1.TXT"), "contents of TMP1.TXT");
    EXPECT_EQ(outside.contents("data/Trash/files/TMP2.TXT"), "contents of SUB/TMP2.TXT");
    EXPECT_EQ(deletedInCatalog(), (std::vector<std::string>{"C:\\TMP1.TXT", "C:\\SUB\\TMP2.TXT"}));
    EXPECT_EQ(logEvents(log), (std::vector<std::string>{
        scanEvent(drive.root(), 2, 3),
        fileEvent("trashed", "C:\\TMP1.TXT", drive.hostPath("TMP1.TXT"), home + "/files/TMP1.TXT"),
        fileEvent("trashed", "C:\\SUB\\TMP2.TXT", drive.hostPath("SUB/TMP2.TXT"), home + "/files/TMP2.TXT"),
    }));
}

TEST_F(TrashAndLog, SecureModeWipesAndErasesAndNeverTrashes) {
    Script script = deletion(true);
    RunResult run = runToExit(script, machine());

    EXPECT_TRUE(screenShows(run.shot("done"), "WARNING-Secure Mode is set")) << describeScreen(run.shot("done"));
    EXPECT_FALSE(drive.exists("TMP1.TXT"));
    EXPECT_FALSE(drive.exists("SUB/TMP2.TXT"));
    EXPECT_FALSE(outside.exists("data")) << "nothing went to the trash";
    EXPECT_EQ(logEvents(log), (std::vector<std::string>{
        scanEvent(drive.root(), 2, 3),
        fileEvent("wiped", "C:\\TMP1.TXT", drive.hostPath("TMP1.TXT")),
        fileEvent("wiped", "C:\\SUB\\TMP2.TXT", drive.hostPath("SUB/TMP2.TXT")),
    }));
}

// The trash is looked at again before each list: one renamed away and made again between two
// deletions takes the next list's files where its path leads now, and each trash_path names
// where its file went.
TEST_F(TrashAndLog, ATrashRenamedAndMadeAgainBetweenTwoListsTakesTheNextOneWhereItsPathLeads) {
    Script script;
    script.type(" ");
    scanDrive(script);
    search(script, 'F', {"TMP1"});
    tagLists(script, "A");
    script.type("FD").type("Y").type(" ");
    script.act([&] {
        std::rename(home.c_str(), (home + ".old").c_str());
        mkdir(home.c_str(), 0700);
    });
    search(script, 'F', {"TMP2"});
    tagLists(script, "A");
    script.type("FD").type("Y").escape();
    runToExit(script, machine());

    EXPECT_EQ(outside.contents("data/Trash.old/files/TMP1.TXT"), "contents of TMP1.TXT");
    EXPECT_EQ(outside.contents("data/Trash/files/TMP2.TXT"), "contents of SUB/TMP2.TXT");
    EXPECT_TRUE(outside.exists("data/Trash/info/TMP2.TXT.trashinfo"));
    EXPECT_FALSE(outside.exists("data/Trash.old/files/TMP2.TXT"));
    EXPECT_EQ(logEvents(log), (std::vector<std::string>{
        scanEvent(drive.root(), 2, 3),
        fileEvent("trashed", "C:\\TMP1.TXT", drive.hostPath("TMP1.TXT"), home + "/files/TMP1.TXT"),
        fileEvent("trashed", "C:\\SUB\\TMP2.TXT", drive.hostPath("SUB/TMP2.TXT"), home + "/files/TMP2.TXT"),
    }));
}

// Gone before its turn: erased as far as the window and the catalog go, but the log says what
// was done, which is nothing.
TEST_F(TrashAndLog, AFileGoneBeforeItsTurnIsRecordedAsNotErased) {
    for (bool trash : {true, false}) {
        SCOPED_TRACE(trash ? "with the trash" : "erasing");
        FixtureTree tree;
        tree.file("TMP1.TXT");
        platform::MachineSetup setup = machineOver(tree, trash);
        Script script;
        script.type(" ");
        scanDrive(script);
        search(script, 'F', {"TMP"});
        tagLists(script, "A");
        script.act([&] { tree.remove("TMP1.TXT"); });
        script.type("FD").type("Y").shot("done").escape();
        RunResult run = runToExit(script, setup);

        const char* question = trash ? "delete to the trash (y/n)" : "delete (y/n)";
        EXPECT_TRUE(rowsMatch(run.shot("done"), {deletionRow(8, question), deletionRow(9, "press any key")}));
        EXPECT_EQ(deletedInCatalog(), std::vector<std::string>{"C:\\TMP1.TXT"});
        std::vector<std::string> events = logEvents(log);
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[1], fileEvent("not erased", "C:\\TMP1.TXT", tree.hostPath("TMP1.TXT"), "", "file not found"));
    }
}

// Every line names the file by the host path it had at the scan, also when it or a directory on
// its way is gone by its turn: its host name, not the short name the catalog knows it by, and
// the host names of its directories. In each way of erasing, and with long names.
TEST_F(TrashAndLog, AFileOrItsDirectoryGoneBeforeItsTurnIsLoggedByTheHostPathItHadAtTheScan) {
    struct Mode {
        const char* what;
        bool trash, secure, longNames;
        std::vector<std::string> shownNames;  // of gone.tmp, Gone file.tmp, old dir/sub/x.tmp
    } modes[] = {
        {"erasing", false, false, false, {"C:\\GONE.TMP", "C:\\GONEFI~1.TMP", "C:\\OLDDIR~1\\SUB\\X.TMP"}},
        {"with the trash", true, false, false, {"C:\\GONE.TMP", "C:\\GONEFI~1.TMP", "C:\\OLDDIR~1\\SUB\\X.TMP"}},
        {"secure", false, true, false, {"C:\\GONE.TMP", "C:\\GONEFI~1.TMP", "C:\\OLDDIR~1\\SUB\\X.TMP"}},
        {"erasing, long names", false, false, true, {"C:\\gone.tmp", "C:\\Gone file.tmp", "C:\\old dir\\sub\\x.tmp"}},
        {"secure, long names", false, true, true, {"C:\\gone.tmp", "C:\\Gone file.tmp", "C:\\old dir\\sub\\x.tmp"}},
    };
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.what);
        FixtureTree tree;
        const std::vector<std::string> files = {"gone.tmp", "Gone file.tmp", "old dir/sub/x.tmp"};
        for (const std::string& f : files) tree.file(f);
        platform::MachineSetup setup = machineOver(tree, m.trash);
        setup.longNames = m.longNames;
        Script script;
        script.type(" ");
        scanDrive(script);
        if (m.secure) script.type("FMS").escape().escape();
        search(script, 'F', {"GONE", "X"});
        tagLists(script, "A");
        script.act([&] {
            tree.remove("gone.tmp");
            tree.remove("Gone file.tmp");
            tree.remove("old dir");
        });
        script.type("FD").type("Y").shot("done").escape();
        RunResult run = runToExit(script, setup);

        std::vector<std::string> events = logEvents(log);
        ASSERT_EQ(events.size(), 4u);
        events.erase(events.begin());
        std::vector<std::string> expected = {
            fileEvent("not erased", m.shownNames[0], tree.hostPath(files[0]), "", "file not found"),
            fileEvent("not erased", m.shownNames[1], tree.hostPath(files[1]), "", "file not found"),
            fileEvent("not erased", m.shownNames[2], tree.hostPath(files[2]), "", "path not found"),
        };
        std::sort(events.begin(), events.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(events, expected);
    }
}

// The log names each file where it is when it is erased, as the kernel names its directory:
// here a directory above the drive is renamed between two lists, after the first list's files
// were logged through the same directories, and the second list's lines name the new way.
TEST_F(TrashAndLog, AFileIsLoggedWhereItIsAfterADirectoryAboveTheDriveMoved) {
    for (bool secure : {false, true}) {
        SCOPED_TRACE(secure ? "secure" : "erasing");
        FixtureTree tree;
        for (const char* f : {"up/drive/A1.TXT", "up/drive/SUB/A2.TXT", "up/drive/B1.TXT", "up/drive/SUB/B2.TXT"}) {
            tree.file(f);
        }
        std::remove(log.c_str());
        platform::MachineSetup setup = machine(false);
        setup.driveDirectory[3] = tree.hostPath("up/drive");
        Script script;
        script.type(" ");
        scanDrive(script);
        if (secure) script.type("FMS").escape().escape();
        search(script, 'F', {"A"});
        search(script, 'F', {"B"});
        tagLists(script, "AB");
        script.type("FD").type("Y");  // list B, shown first
        script.act([&] { ASSERT_EQ(std::rename(tree.hostPath("up").c_str(), tree.hostPath("moved").c_str()), 0); });
        script.type("Y").shot("done").escape();
        RunResult run = runToExit(script, setup);

        const std::string event = secure ? "wiped" : "erased";
        const std::vector<std::string> expected = {
            fileEvent(event, "C:\\B1.TXT", tree.hostPath("up/drive/B1.TXT")),
            fileEvent(event, "C:\\SUB\\B2.TXT", tree.hostPath("up/drive/SUB/B2.TXT")),
            fileEvent(event, "C:\\A1.TXT", tree.hostPath("moved/drive/A1.TXT")),
            fileEvent(event, "C:\\SUB\\A2.TXT", tree.hostPath("moved/drive/SUB/A2.TXT")),
        };
        std::vector<std::string> events = logEvents(log);
        ASSERT_EQ(events.size(), 5u);
        events.erase(events.begin());
        EXPECT_EQ(events, expected);
    }
}

// With long names the log's name is the path as the screen shows it, every character as itself
// (the character plane's, not code page 437's); the path keeps the host's bytes.
TEST_F(TrashAndLog, WithLongNamesTheNameIsThePathAsShownAndThePathTheHostBytes) {
    FixtureTree tree;
    tree.file("Café.log");
    tree.file("Σ☃.log");
    platform::MachineSetup setup = machine(false);
    setup.driveDirectory[3] = tree.root();
    setup.longNames = true;
    Script script;
    script.type(" ");
    scanDrive(script);
    search(script, 'E', {"LOG"});
    tagLists(script, "A");
    script.type("FD").type("Y").shot("done").escape();
    RunResult run = runToExit(script, setup);

    EXPECT_TRUE(rowsMatch(run.shot("done"), {deletionRow(7, "C:\\Café.log"), deletionRow(8, "C:\\Σ☃.log")}));
    EXPECT_EQ(logEvents(log), (std::vector<std::string>{
        scanEvent(tree.root(), 1, 2),
        fileEvent("erased", "C:\\Café.log", tree.hostPath("Café.log")),
        fileEvent("erased", "C:\\Σ☃.log", tree.hostPath("Σ☃.log")),
    }));
}

// An append-only directory lets no name out, neither by an erase nor by a move.
TEST_F(TrashAndLog, ARefusalIsSaidOnScreenAndRecordedWithTheHostsReason) {
    for (bool trash : {true, false}) {
        SCOPED_TRACE(trash ? "with the trash" : "erasing");
        FixtureTree tree;
        tree.file("TMP1.TXT");
        tree.file("SUB/TMP2.TXT");
        if (std::system(("chattr +a '" + tree.hostPath("SUB") + "' 2>/dev/null").c_str()) != 0) {
            GTEST_SKIP() << "chattr +a is not possible here";
        }
        platform::MachineSetup setup = machineOver(tree, trash);
        Script script;
        script.type(" ");
        scanDrive(script);
        search(script, 'F', {"TMP"});
        tagLists(script, "A");
        script.type("FD").type("Y").shot("done").escape();
        RunResult run = runToExit(script, setup);
        std::system(("chattr -a '" + tree.hostPath("SUB") + "'").c_str());

        EXPECT_TRUE(rowsMatch(run.shot("done"), {
            deletionRow(9, trash ? "delete to the trash (y/n)" : "delete (y/n)"),
            deletionRow(10, "not erased: C:\\SUB\\TMP2.TXT"),
            deletionRow(11, "press any key"),
        }));
        EXPECT_TRUE(tree.exists("SUB/TMP2.TXT"));
        EXPECT_FALSE(tree.exists("TMP1.TXT"));
        std::vector<std::string> events = logEvents(log);
        ASSERT_EQ(events.size(), 3u);
        EXPECT_EQ(events[2], fileEvent("not erased", "C:\\SUB\\TMP2.TXT", tree.hostPath("SUB/TMP2.TXT"), "",
                                       "Operation not permitted"));
        EXPECT_EQ(outside.exists("data/Trash/info/TMP2.TXT.trashinfo"), false) << "no info stays for it";
    }
}

// The log may take no more: list B (the higher slot, shown first) stops after its first file,
// keeps the rest and its tag; list A is never reached and stays as it was. Erased in a batch,
// and moved into the trash one by one.
TEST_F(TrashAndLog, ALogThatCannotBeWrittenStopsTheDeletionAfterTheFileInHand) {
    for (bool trash : {false, true}) {
        SCOPED_TRACE(trash ? "with the trash" : "erasing");
        FixtureTree tree;
        for (const char* name : {"TMP1.TXT", "SUB/TMP2.TXT", "KEEP.TXT", "TMP3.TXT"}) tree.file(name);
        platform::MachineSetup setup = machineOver(tree, trash);
        Script script;
        script.type(" ");
        scanDrive(script);
        search(script, 'F', {"KEEP"});
        search(script, 'F', {"TMP"});
        tagLists(script, "AB");
        script.act([&] { limitLogGrowth(0); });  // the log holds what it holds, and no more
        script.type("FD").type("Y").shot("stopped");
        script.act([&] { unlimitLog(); });
        script.escape();
        RunResult run = runToExit(script, setup);
        unlimitLog();

        EXPECT_TRUE(rowsMatch(run.shot("stopped"), {
            deletionRow(7, "C:\\TMP1.TXT"),
            deletionRow(8, "C:\\SUB\\TMP2.TXT"),
            deletionRow(9, "C:\\TMP3.TXT"),
            deletionRow(10, trash ? "delete to the trash (y/n)" : "delete (y/n)"),
            deletionRow(11, "log not written"),
            deletionRow(12, "press any key"),
        }));
        EXPECT_FALSE(tree.exists("TMP1.TXT"));
        EXPECT_TRUE(tree.exists("TMP3.TXT"));
        EXPECT_TRUE(tree.exists("SUB/TMP2.TXT"));
        EXPECT_TRUE(tree.exists("KEEP.TXT"));
        EXPECT_EQ(listPaths(), (Lists{{"C:\\KEEP.TXT"}, {"C:\\SUB\\TMP2.TXT", "C:\\TMP3.TXT"}}));
        EXPECT_EQ(catalog::listTagged[1], 1);
        EXPECT_EQ(catalog::listTagged[2], 1);
        EXPECT_EQ(logEvents(log), (std::vector<std::string>{scanEvent(tree.root(), 2, 4)}));
    }
}

// Without the trash the files are erased several at a time, and a log that fails with files in
// flight lets them finish, logs them as far as it can and starts no more. The log here has room
// for ten lines of the list's length and one more: the eleventh file's line is longer and fails,
// the twelfth (in flight with it) still fits. The batch had no more in flight than the log had
// taken events, and what it never started stays on the disk and in the tagged list.
TEST_F(TrashAndLog, ALogThatFailsWithFilesInFlightFinishesAndLogsThemAndStartsNoMore) {
    std::vector<std::string> names;
    for (int i = 1; i <= 40; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "A%02d.TXT", i);
        names.push_back(i == 11 ? std::string("DDDDDDDD/DDDDDDDD/DDDDDDDD/") + name : name);
        drive.file(names.back());
    }
    drive.file("P00.TXT");  // its line is as long as those of the files in the root
    rlim_t line = 0;
    Script script;
    probeThenTag(script, "A", line);
    script.act([&] { limitLogGrowth(11 * line); });
    script.type("FD").type("Y").shot("stopped");
    script.act([&] { unlimitLog(); });
    script.escape();
    RunResult run = runToExit(script, machine(false));
    unlimitLog();

    EXPECT_TRUE(screenShows(run.shot("stopped"), "log not written")) << describeScreen(run.shot("stopped"));
    std::vector<std::string> expected{scanEvent(drive.root(), 5, 44), fileEvent("erased", "C:\\P00.TXT", drive.hostPath("P00.TXT"))};
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}) {
        const std::string& name = names[static_cast<std::size_t>(i - 1)];
        expected.push_back(fileEvent("erased", "C:\\" + name, drive.hostPath(name)));
    }
    EXPECT_EQ(logEvents(log), expected);
    // The files erased are the list's first ones, the eleventh with them and at most nine more
    // (the ten events taken bound the batch); the rest is on the disk and in the list, tagged.
    std::size_t erased = 0;
    while (erased < names.size() && !drive.exists(names[erased])) ++erased;
    EXPECT_GE(erased, 12u);
    EXPECT_LE(erased, 11u + 9u);
    std::vector<std::string> left;
    for (std::size_t i = erased; i < names.size(); ++i) {
        EXPECT_TRUE(drive.exists(names[i])) << names[i];
        left.push_back("C:\\" + names[i]);
    }
    EXPECT_EQ(listPaths(), (Lists{left}));
    EXPECT_EQ(catalog::listTagged[1], 1);
}

// The lines of a batch go out together, once half the batch's bound have been held: far fewer
// writes than files. A line stays held only while its file is in flight, so at every write the
// files gone and not yet in the log are no more than a batch holds, and no write takes more
// lines. Where the log fills, the deletion stops within the files in flight: what is gone is in
// the log but for at most a batch, and the rest is on the disk and in the tagged list.
TEST_F(TrashAndLog, TheLinesOfABatchGoOutTogetherAndNeverOutnumberTheFilesInFlight) {
    constexpr std::size_t kFiles = 300, kBound = 64;  // platform::kMostErasesInFlight
    const std::vector<std::string> directories{"D0", "D1", "D2"};
    std::vector<std::string> names;
    for (std::size_t i = 0; i < kFiles / directories.size(); ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "B%03zu.TXT", i);
        names.push_back(name);
    }
    for (const std::string& d : directories) drive.emptyFiles(d, names);
    drive.emptyFiles("D0", {"P000.TXT"});  // its line is as long as theirs
    auto filesLeft = [&] {
        std::size_t left = 0;
        for (const std::string& d : directories) left += drive.entryCount(d);
        return left - (drive.exists("D0/P000.TXT") ? 1 : 0);
    };
    for (bool fills : {false, true}) {
        SCOPED_TRACE(fills ? "the log fills after 150 lines" : "the log takes every line");
        unlink(log.c_str());
        drive.emptyFiles("D0", {"P000.TXT"});
        for (const std::string& d : directories) drive.emptyFiles(d, names);
        FileCallsRecorder recorder;
        std::size_t mostUnlogged = 0, mostLines = 0;
        bool erasing = false;  // list B's files
        recorder.beforeEachWrite([&](const std::string& path, std::string_view bytes) {
            if (path != log || !erasing) return;
            const std::string text = outside.contents("zelkor.log");
            const auto logged = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) - 2;  // the scan's, P000's
            mostUnlogged = std::max(mostUnlogged, kFiles - filesLeft() - logged);
            mostLines = std::max(mostLines, static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')));
        });
        rlim_t line = 0;
        Script script;
        probeThenTag(script, "B", line);
        script.act([&] {
            erasing = true;
            if (fills) limitLogGrowth(150 * line);
        });
        script.type("FD").type("Y").shot("done");
        script.act([&] { unlimitLog(); });
        script.escape();
        RunResult run = runToExit(script, machine(false));
        unlimitLog();

        const std::size_t erased = kFiles - filesLeft();
        const std::size_t inLog = logEvents(log).size() - 2;  // the scan's line and P000's
        EXPECT_LE(mostUnlogged, kBound);
        EXPECT_LE(mostLines, kBound);
        if (!fills) {
            EXPECT_EQ(erased, kFiles);
            EXPECT_EQ(inLog, kFiles);
            EXPECT_LT(recorder.writesTo("/zelkor.log"), static_cast<int>(kFiles / 8));
            continue;
        }
        EXPECT_TRUE(screenShows(run.shot("done"), "log not written")) << describeScreen(run.shot("done"));
        EXPECT_EQ(inLog, 150u);
        EXPECT_GE(erased, inLog);
        EXPECT_LE(erased, inLog + kBound);
        ASSERT_EQ(listPaths().size(), 1u);
        EXPECT_EQ(listPaths()[0].size(), kFiles - erased);
        EXPECT_EQ(catalog::listTagged[1], 1);
    }
}

// A break with files in flight: they are finished and logged, and no more are started. The
// log has taken events as the list went, so that the batch runs ahead: when the break comes
// just after the sixth file is taken in hand, the fifth is still in flight with it.
TEST_F(TrashAndLog, ABreakWithFilesInFlightFinishesAndLogsThemAndStartsNoMore) {
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i) {
        names.push_back("G" + std::to_string(i) + ".DAT");
        drive.file(names.back());
    }
    Script script;
    script.type(" ");
    scanDrive(script);
    search(script, 'F', {"G"});
    tagLists(script, "A");
    script.type("FD").breakWhileFileInHand(6, 130).type("Y");
    exitFromMenuBar(script);  // never reached
    RunResult run = runProgram(script, machine(false));

    EXPECT_FALSE(run.finished);
    EXPECT_EQ(run.status, 130) << run.stopReason;
    std::vector<std::string> expected{scanEvent(drive.root(), 2, 13)};
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(drive.exists(names[i]), i >= 6) << names[i];
        if (i < 6) expected.push_back(fileEvent("erased", "C:\\" + names[i], drive.hostPath(names[i])));
    }
    EXPECT_EQ(logEvents(log), expected);
}

// A row of the Drive Selection window's interior (columns 21-43).
Row driveSelectionRow(const std::string& text) {
    return {blanks(19, 0x17), {"║", 0x70}, {text + std::string(23 - text.size(), ' '), 0x70}, {"║", 0x70},
            blanks(1, 0x07), fill(0x17)};
}

// A log on a full disk takes nothing: the scan and the report say so on a line of their own
// and go on; the report itself is written all the same.
TEST_F(TrashAndLog, TheScanAndTheReportSayWhenTheLogCannotTakeThem) {
    FullDisk full;
    if (!full.valid()) GTEST_SKIP() << full.reason();
    log = full.root() + "/zelkor.log";
    Script script;
    script.type(" ").type("FSC").shot("scanned").type(" ");
    search(script, 'F', {"TMP"});
    tagLists(script, "A");
    script.type("FT").line("C:\\OUT.TXT").shot("reported").type(" ").escape();
    RunResult run = runToExit(script, machine(false));

    EXPECT_TRUE(rowsMatch(run.shot("scanned"), {{16, driveSelectionRow("done....")},
                                                {17, driveSelectionRow("log not written")},
                                                {18, driveSelectionRow("press any key")}}));
    EXPECT_TRUE(screenShows(run.shot("reported"), "log not written")) << describeScreen(run.shot("reported"));
    EXPECT_EQ(drive.contents("OUT.TXT"), "C:\\TMP1.TXT\r\nC:\\SUB\\TMP2.TXT\r\n");
    EXPECT_EQ(full.tree().contents("zelkor.log"), "");
}

// The trash and the log inside the drive are never catalogued; a directory the scan could not
// read is named by its host path; a report is recorded with its line count.
TEST_F(TrashAndLog, TheScanAndTheReportAreRecordedAndTheTrashAndTheLogAreNotCatalogued) {
    drive.file("data/Trash/files/OLD.TXT", "trashed before");
    drive.file("data/Trash/info/OLD.TXT.trashinfo", "[Trash Info]\n");
    drive.directory("LOCKED");
    chmod(drive.hostPath("LOCKED").c_str(), 0);
    PermissionsBind permissions;
    if (!permissions.valid()) GTEST_SKIP() << permissions.reason();
    home = drive.hostPath("data/Trash");
    log = drive.hostPath("zelkor.log");
    Script script;
    script.type(" ");
    scanDrive(script);
    search(script, 'F', {"TMP", "OLD", "ZELKOR"});
    tagLists(script, "A");
    script.type("FT").line("C:\\OUT.TXT").escape();
    RunResult run = runToExit(script, machine());

    EXPECT_EQ(listPaths(), (Lists{{"C:\\TMP1.TXT", "C:\\SUB\\TMP2.TXT"}}));
    EXPECT_EQ(drive.contents("OUT.TXT"), "C:\\TMP1.TXT\r\nC:\\SUB\\TMP2.TXT\r\n");
    EXPECT_EQ(logEvents(log), (std::vector<std::string>{
        scanEvent(drive.root(), 4, 3, {drive.hostPath("LOCKED")}),
        "{\"event\": \"report\", \"lines\": 2, \"name\": \"C:\\\\OUT.TXT\", \"path\": " +
            quoted(drive.hostPath("OUT.TXT")) + "}",
    }));
}

}  // namespace
}  // namespace zelkor::test
