// The event log (--log FILE): lines that a JSON parser reads back, host paths recovered exactly
// whatever bytes they hold, a file that must be a regular one, and lines that go in whole or not
// at all.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/disk/disk.h"
#include "platform/disk/disk_fixture.h"
#include "platform/disk/event_log.h"
#include "support/file_calls_recorder.h"
#include "support/log_lines.h"

namespace zelkor::test {
namespace {

using namespace zelkor::platform;

// Writes events through the log's own calls, has python3's JSON parser read the file back, and
// compares the result byte for byte. Host paths may hold tabs, line ends or broken UTF-8, so they
// travel from the parser to the tests as hex digits. The log is one state of the process:
// openEventLog starts it, the calls that write or hold lines name no log, and closeEventLog ends
// it. A disk that refuses data is played by a file size limit or by the FileCallsRecorder, and the
// lines already in the file must survive it.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Plain char may be signed, so without the cast a byte such as 0xC3 would shift to a negative
// index into the digits. As an unsigned value it gives 12 and 3, hence "c3", the same form as
// Python's bytes.hex().
std::string hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0xF]);
    }
    return out;
}

// Every line read by python3's json (strict UTF-8 first), one output line per log line: the
// event, the exact bytes of path in hex (from path_bytes when there), then name, reason and the
// trash path's bytes; "BAD ..." for a line that is not what the log promises.
std::string parsedByPython(const std::string& log) {
    // A path_bytes field is accepted only where the text cannot carry the path. The script decodes
    // the bytes with replacement and encodes them again: "bad \xff" comes back with EF BF BD in
    // place of FF, so its bytes field is needed, while a valid name comes back unchanged and is
    // reported as needless. A wrong time adds an output line of its own, so it upsets the line
    // counts and comparisons in the tests.
    static const char kScript[] = R"(
import base64, json, re, sys
def exact(o, key):
    raw = o[key].encode('utf-8')
    if key + '_bytes' in o:
        raw = base64.b64decode(o[key + '_bytes'], validate=True)
        if raw.decode('utf-8', 'replace').encode('utf-8') == raw: return 'BAD needless bytes'
    return raw.hex()
for line in open(sys.argv[1], 'rb'):
    if not line.endswith(b'\n'): print('BAD no line end'); continue
    o = json.loads(line.decode('utf-8', 'strict'))
    if not re.fullmatch(r'\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z', o['time']): print('BAD time', o['time'])
    extra = [o.get('name', ''), o.get('reason', ''), exact(o, 'trash_path') if 'trash_path' in o else '']
    if o['event'] == 'scan':
        extra = [o['drive'], str(o['directories']), str(o['files']), str(o['dirs_not_read'])]
        extra += [exact(p, 'path') for p in o['not_read']]
    print('\t'.join([o['event'], exact(o, 'path')] + extra))
)";
    return runPython(kScript, log);
}

// The line ends are dropped, and the one that closes the text adds no empty entry, so the size of
// the result is the number of lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) found.push_back(line);
    return found;
}

// The log lies outside the directory mapped as C:, so it does not turn up among the files a test
// lists there. Where python3 is absent the skip in SetUp keeps the test body from running, but
// TearDown still runs, then with no log opened.
class EventLog : public DiskTest {
protected:
    void SetUp() override {
        DiskTest::SetUp();
        if (!pythonPresent()) GTEST_SKIP() << "python3 is not installed";
        log = outside + "/zelkor.log";
    }
    void TearDown() override {
        // An ASSERT that fails leaves the test body early, perhaps with the log still open.
        // Closing it here keeps it from taking the lines of the next test.
        closeEventLog();
        DiskTest::TearDown();
    }
    std::string log;
};

TEST_F(EventLog, OddHostNamesComeBackExactlyThroughAJsonParser) {
    // Four of these are not valid UTF-8: the stray bytes, the cut sequence, the overlong form and
    // the encoded surrogate. They can come back exactly only through path_bytes. The others are
    // valid, however odd, and must come without that field.
    const std::vector<std::string> hostNames = {
        "plain.txt", "with space", "quote\"d", "back\\slash", "new\nline", "tab\tbed", "\x01\x1f control",
        "caf\xc3\xa9", "\xe2\x82\xac euro", "emoji \xf0\x9f\x98\x80", "bad \xff\xfe", "cut \xc3", "overlong \xc0\xaf",
        "surrogate \xed\xa0\x80", "del \x7f", "separator \xe2\x80\xa8",
    };
    for (const std::string& name : hostNames) makeFile(name, name);
    std::string error;
    ASSERT_TRUE(openEventLog(log, error)) << error;
    std::set<std::string> expected, shown;
    for (const std::string& name : hostNames) expected.insert(hex(drive + "/" + name));
    // The test does not predict which DOS name a host name gets. It takes the names the drive
    // lists and asks hostPathOf for the way back, which is why paths and names are gathered in
    // sets and compared without regard to order.
    for (const std::string& shortName : names("C:\\*.*", 0x16)) {
        std::string hostPath;
        ASSERT_EQ(hostPathOf("C:\\" + shortName, hostPath), kDosOk);
        ASSERT_TRUE(logFileEvent({FileEvent::notErased, hostPath, "C:\\" + shortName, "", "why \xff\"\x01"}));
        shown.insert("C:\\" + shortName);
    }
    ASSERT_TRUE(logFileEvent({FileEvent::trashed, drive + "/x", "C:\\X", outside + "/files/bad \xff", ""}));
    // Drive 3 has to come back as the letter C with its host directory as the path. The count of
    // directories not read, 2, is not passed as a number: it follows from the list.
    ASSERT_TRUE(logScan(3, 7, 16, {drive + "/unread \xfe", drive + "/fine"}));
    ASSERT_TRUE(syncEventLog());

    std::vector<std::string> parsed = lines(parsedByPython(log));
    // One line for each name, then the trashed file and the scan. A line end inside a name that
    // reached the log unescaped would split its line and break this count or the parsing.
    ASSERT_EQ(parsed.size(), hostNames.size() + 2) << parsedByPython(log);
    std::set<std::string> paths, names;
    for (std::size_t i = 0; i < hostNames.size(); ++i) {
        std::vector<std::string> fields;
        std::istringstream in(parsed[i]);
        for (std::string f; std::getline(in, f, '\t');) fields.push_back(f);
        // The script prints five fields, the last one empty here. getline yields nothing after a
        // final tab, so four are left; a trash path would make a fifth.
        ASSERT_EQ(fields.size(), 4u) << parsed[i];  // no trash path
        EXPECT_EQ(fields[0], "not erased");
        paths.insert(fields[1]);
        names.insert(fields[2]);
        EXPECT_EQ(fields[3], "why \xef\xbf\xbd\"\x01");  // its own bad byte as U+FFFD
    }
    EXPECT_EQ(paths, expected);
    EXPECT_EQ(names, shown);
    EXPECT_EQ(parsed[hostNames.size()], "trashed\t" + hex(drive + "/x") + "\tC:\\X\t\t" + hex(outside + "/files/bad \xff"));
    EXPECT_EQ(parsed[hostNames.size() + 1], "scan\t" + hex(drive) + "\tC\t7\t16\t2\t" + hex(drive + "/unread \xfe") +
                                                "\t" + hex(drive + "/fine"));
}

TEST_F(EventLog, OnlyARegularFileIsOpenedAndAnOldLogIsAppendedTo) {
    std::string error;
    ASSERT_TRUE(openEventLog(log, error)) << error;
    struct stat st {};
    ASSERT_EQ(stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_TRUE(logFileEvent({FileEvent::erased, "/a", "C:\\A", "", ""}));
    closeEventLog();
    // A mode other than the 0600 of a new log, so that the check further down can tell a mode that
    // was kept from one set again at opening.
    chmod(log.c_str(), 0640);
    ASSERT_TRUE(openEventLog(log, error)) << error;
    ASSERT_TRUE(logFileEvent({FileEvent::wiped, "/b", "C:\\B", "", ""}));
    closeEventLog();
    EXPECT_EQ(lines(parsedByPython(log)), (std::vector<std::string>{"erased\t" + hex("/a") + "\tC:\\A\t\t",
                                                                   "wiped\t" + hex("/b") + "\tC:\\B\t\t"}));
    ASSERT_EQ(stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "an old log keeps its mode";

    const std::string target = outside + "/target";
    std::ofstream(target) << "not a log\n";
    ASSERT_EQ(symlink(target.c_str(), (outside + "/link").c_str()), 0);
    ASSERT_EQ(mkfifo((outside + "/fifo").c_str(), 0600), 0);
    // A plain blocking open of a FIFO for writing waits until a reader comes, and there is none
    // here. Getting past it at all is therefore part of what is checked.
    for (const std::string& refused : {outside + "/link", outside + "/fifo", outside}) {
        error.clear();
        EXPECT_FALSE(openEventLog(refused, error)) << refused;
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(eventLogOn());
    }
    EXPECT_EQ(readAll(target), "not a log\n");
    EXPECT_TRUE(logFileEvent({FileEvent::erased, "/a", "C:\\A", "", ""})) << "no log: nothing to fail";
}

TEST_F(EventLog, ALineTheDiskCannotTakeWholeIsTakenBackAndSaid) {
    std::string error;
    ASSERT_TRUE(openEventLog(log, error)) << error;
    ASSERT_TRUE(logFileEvent({FileEvent::erased, "/first", "C:\\FIRST", "", ""}));
    const std::string before = readAll(log);
    // By default the signal sent for exceeding the file size limit ends the process. Ignored, it
    // leaves the write to fail with an error the log can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // The time stamp alone is 24 characters, so no line fits into 20 bytes: the host can take the
    // beginning of the line and then refuses the rest. Only the soft limit is lowered, which lets
    // the process raise it again.
    small.rlim_cur = before.size() + 20;  // room for part of a line only
    setrlimit(RLIMIT_FSIZE, &small);
    bool written = logFileEvent({FileEvent::erased, "/second", "C:\\SECOND", "", ""});
    // The limit holds for every file the process writes, so it is lifted before anything is
    // checked or reported.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(written);
    EXPECT_EQ(readAll(log), before);
    // With the partial line cut off, this one starts at a clean line end. The parser then finds
    // two lines, the first and the third.
    ASSERT_TRUE(logFileEvent({FileEvent::erased, "/third", "C:\\THIRD", "", ""}));
    EXPECT_EQ(lines(parsedByPython(log)).size(), 2u) << parsedByPython(log);
}

// The lines held for a batch go out in one write when the host takes them all. Otherwise each
// fares as if written alone: the whole lines the host took stay, a part it took of one is cut
// off again, and the lines after it are tried once more; the log never holds half a line.
TEST_F(EventLog, TheLinesHeldGoOutTogetherAndEachFaresAsIfWrittenAlone) {
    const std::string longPath = "/" + std::string(200, 'l');
    const std::vector<FileRecord> records = {
        {FileEvent::erased, "/one", "C:\\ONE", "", ""},
        {FileEvent::erased, "/two", "C:\\TWO", "", ""},
        {FileEvent::erased, longPath, "C:\\LONG", "", ""},
        {FileEvent::wiped, "/four", "C:\\FOUR", "", ""},
    };
    // Opens and closes the one event log of the process on a probe file, so it can be used only
    // while the real log is not open.
    auto lineOf = [&](const FileRecord& record) {  // as the log writes it alone (a stamp is of fixed length)
        const std::string probe = outside + "/probe.log";
        std::string error;
        EXPECT_TRUE(openEventLog(probe, error)) << error;
        EXPECT_TRUE(logFileEvent(record));
        closeEventLog();
        std::string line = readAll(probe);
        unlink(probe.c_str());
        return line;
    };
    // Cuts each parsed line before the DOS name, which leaves the event and the path in hex,
    // enough to tell the records apart.
    auto events = [&] {
        std::vector<std::string> found;
        for (const std::string& line : lines(parsedByPython(log))) found.push_back(line.substr(0, line.find("\tC:")));
        return found;
    };
    const std::size_t first = lineOf(records[0]).size(), second = lineOf(records[1]).size();
    const std::size_t fourth = lineOf(records[3]).size();
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // In the last case the room is the first, second and fourth lines and 10 bytes more. Once two
    // lines are in, the fourth line's length and 10 bytes are left. The third line is 197 bytes
    // longer than the fourth (a path of 201 characters against 5, "erased" against "wiped"), so it
    // cannot fit, while the fourth can. That makes two writes that took something: the first with
    // two whole lines and a piece of the third, the second with the fourth line.
    struct Case {
        const char* what;
        std::function<void(FileCallsRecorder&)> fail;
        rlim_t room;  // what the log may grow to; 0: no limit
        bool written;
        std::vector<std::string> kept;
        int writes;  // that took anything
    } cases[] = {
        {"the host takes them all", [](FileCallsRecorder&) {}, 0, true,
         {"erased\t" + hex("/one"), "erased\t" + hex("/two"), "erased\t" + hex(longPath),
          "wiped\t" + hex("/four")}, 1},
        {"a write stops within the third line, and the disk takes no more",
         [&](FileCallsRecorder& r) { r.failWritesFrom("/zelkor.log", static_cast<off_t>(first + second + 30), EIO); }, 0,
         false, {"erased\t" + hex("/one"), "erased\t" + hex("/two")}, 1},
        {"the third line is too long for the room left, the fourth is not", [](FileCallsRecorder&) {},
         first + second + fourth + 10, false, {"erased\t" + hex("/one"), "erased\t" + hex("/two"), "wiped\t" + hex("/four")},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The room and the offset of the failure are counted from the start of the file, so each
        // case needs an empty log. In the first round there is nothing to remove, and the result
        // is ignored.
        unlink(log.c_str());
        FileCallsRecorder recorder;
        c.fail(recorder);
        std::string error;
        ASSERT_TRUE(openEventLog(log, error)) << error;
        for (const FileRecord& record : records) holdFileEvent(record);
        EXPECT_EQ(heldFileEvents(), records.size());
        EXPECT_EQ(readAll(log), "") << "nothing is written while the lines are held";
        if (c.room > 0) {
            rlimit room = saved;
            room.rlim_cur = c.room;
            setrlimit(RLIMIT_FSIZE, &room);
        }
        // False means that at least one held line was lost, not that none was written: the last
        // case keeps three of four. The held lines are gone afterwards either way, as the count of
        // 0 below shows.
        EXPECT_EQ(writeHeldFileEvents(), c.written);
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(heldFileEvents(), 0u);
        closeEventLog();
        EXPECT_EQ(events(), c.kept);
        const std::string text = readAll(log);
        EXPECT_TRUE(!text.empty() && text.back() == '\n') << text;
        EXPECT_EQ(recorder.writesTo("/zelkor.log"), c.writes);
    }
}

// The log is the file its path names: renamed away or removed, it gives way to a new file at the
// path, made as at the start (mode 0600, never through a link), and what it held stays where it
// went, synced before it is let go. A link put at the path takes no line.
TEST_F(EventLog, ALogRenamedAwayOrRemovedGivesWayToANewFileAtItsPath) {
    FileCallsRecorder recorder;
    std::string error;
    ASSERT_TRUE(openEventLog(log, error)) << error;
    // Uses lstat, so a link would be identified as itself and not as the file it leads to. Device
    // and inode together name a file whatever its path, which is how the renamed log can be told
    // from the new one.
    auto identity = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
        return std::make_pair(static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino));
    };
    auto isLog = [](std::pair<std::uint64_t, std::uint64_t> file) { return isEventLogFile(file.first, file.second); };
    ASSERT_TRUE(logFileEvent({FileEvent::erased, "/a", "C:\\A", "", ""}));
    ASSERT_EQ(rename(log.c_str(), (log + ".1").c_str()), 0);
    ASSERT_TRUE(logFileEvent({FileEvent::erased, "/b", "C:\\B", "", ""}));
    // The line for /a was written before the rename, so under the new name only the sync and the
    // close are recorded, in that order. They come when the next line is logged, not at the
    // rename.
    EXPECT_EQ(recorder.callsOn("/zelkor.log.1"), (std::vector<std::string>{"syncData 0", "close 0"}));
    EXPECT_FALSE(isLog(identity(log + ".1")));
    EXPECT_TRUE(isLog(identity(log)));
    struct stat st {};
    ASSERT_EQ(stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(unlink(log.c_str()), 0);
    ASSERT_TRUE(logFileEvent({FileEvent::erased, "/c", "C:\\C", "", ""}));

    const std::string target = outside + "/target";
    std::ofstream(target) << "not a log\n";
    ASSERT_EQ(rename(log.c_str(), (log + ".2").c_str()), 0);
    ASSERT_EQ(symlink(target.c_str(), log.c_str()), 0);
    // The line is refused and not kept for later: once the link is removed, the new log holds /e
    // alone. No second openEventLog is needed for the log to recover.
    EXPECT_FALSE(logFileEvent({FileEvent::erased, "/d", "C:\\D", "", ""}));
    EXPECT_EQ(readAll(target), "not a log\n");
    ASSERT_EQ(unlink(log.c_str()), 0);
    ASSERT_TRUE(logFileEvent({FileEvent::erased, "/e", "C:\\E", "", ""}));
    closeEventLog();

    auto events = [](const std::string& path) {
        std::vector<std::string> found;
        for (const std::string& line : lines(parsedByPython(path))) found.push_back(line.substr(0, line.find("\tC:")));
        return found;
    };
    // The line for /b is in none of the three files, as its file was removed while it was the log.
    // The other lines each stay in the file that was the log when they were written.
    EXPECT_EQ(events(log + ".1"), std::vector<std::string>{"erased\t" + hex("/a")});
    EXPECT_EQ(events(log + ".2"), std::vector<std::string>{"erased\t" + hex("/c")});
    EXPECT_EQ(events(log), std::vector<std::string>{"erased\t" + hex("/e")});
}

}  // namespace
}  // namespace zelkor::test
