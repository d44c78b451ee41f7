#include "platform/disk/event_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include "platform/disk/disk.h"
#include "platform/disk/drives.h"
#include "platform/disk/drive_table.h"
#include "platform/disk/file_calls.h"
#include "platform/disk/host_paths.h"
#include "platform/disk/json_text.h"
#include "platform/plane/shown_cells.h"

namespace zelkor::platform {

namespace {

struct EventLog {
    int fd = -1;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string path;  // as given: the log is the file this path names
};

EventLog eventLog;

// The log's identity as the listings leave it out (isEventLogFile): the read-ahead's workers
// read it while they list, and the program's thread changes it when it reopens the log, so each
// half is read whole. 0 while there is no log.
std::atomic<std::uint64_t> listedOutDevice{0};
std::atomic<std::uint64_t> listedOutInode{0};

void holdAsTheLog(EventLog&& log) {
    eventLog = std::move(log);
    listedOutDevice.store(eventLog.device, std::memory_order_relaxed);
    listedOutInode.store(eventLog.inode, std::memory_order_relaxed);
}

std::string_view eventName(FileEvent event) {
    switch (event) {
        case FileEvent::erased: return "erased";
        case FileEvent::trashed: return "trashed";
        case FileEvent::wiped: return "wiped";
        case FileEvent::wipedNotErased: return "wiped, not erased";
        case FileEvent::notErased: return "not erased";
        case FileEvent::kept: return "kept";
    }
    return "not erased";
}

// The time stamp of the lines, formatted afresh only when the millisecond has changed: a
// deletion logs many files within one.
struct TimeStamp {
    std::int64_t millisecond = -1;
    char text[64] = {};
};
TimeStamp stamp;

// {"time":"2024-05-01T12:00:00.123Z","event":"..."
void appendLineStart(std::string& line, std::string_view event) {
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t millisecond = static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    if (millisecond != stamp.millisecond) {
        tm utc {};
        gmtime_r(&now.tv_sec, &utc);
        std::snprintf(stamp.text, sizeof stamp.text, "%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ", utc.tm_year + 1900,
                      utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, now.tv_nsec / 1000000);
        stamp.millisecond = millisecond;
    }
    line += "{\"time\":\"";
    line += stamp.text;
    line += "\",\"event\":";
    appendJsonString(line, event);
}

void appendNumberField(std::string& line, std::string_view key, long value) {
    line.push_back(',');
    appendJsonString(line, key);
    line.push_back(':');
    line += std::to_string(value);
}

// Opens the file path names as the log: appended to, created with mode 0600 when new, never
// through a link, and only a regular file.
bool openLogFile(const std::string& path, EventLog& log, std::string& error) {
    // O_NONBLOCK keeps a FIFO from holding the start; the fstat then refuses it.
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "the log '" + path + "' cannot be opened: " +
                (errno == ELOOP ? std::string("it is a symbolic link") : std::string(std::strerror(errno)));
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        error = "the log '" + path + "' is not a regular file";
        return false;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    log = {fd, st.st_dev, st.st_ino, path};
    return true;
}

// The log is the file its path names. When the path names another file or none (the log was
// renamed away or removed), the lines written so far are synced where they are, and the path is
// opened afresh as at the start; false when it cannot be (a link or a directory took the name),
// and the line is then not written.
bool logStillNamed() {
    struct stat st {};
    if (lstat(eventLog.path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == eventLog.device &&
        st.st_ino == eventLog.inode) {
        return true;
    }
    FileCalls& calls = fileCalls();
    EventLog fresh;
    std::string error;
    if (calls.syncData(eventLog.fd) != 0 || !openLogFile(eventLog.path, fresh, error)) return false;
    calls.close(eventLog.fd);
    holdAsTheLog(std::move(fresh));
    return true;
}

// The lines held and not written yet, back to back, each with its line end; ends[i] is where
// line i ends in bytes.
struct HeldLines {
    std::string bytes;
    std::vector<std::size_t> ends;
};
HeldLines held;

// The line begun at the end of held.bytes is complete: it is held from now on.
void holdLine() {
    held.bytes += "}\n";
    held.ends.push_back(held.bytes.size());
}

// Writes the held lines from line first on in one write, and takes back a part the host took of
// a line, so that the log never holds half a line; gives the number of lines written whole
// (first included). Should even the cut fail, the caller stops all the same.
std::size_t writeLinesFrom(std::size_t first) {
    FileCalls& calls = fileCalls();
    const std::size_t from = first == 0 ? 0 : held.ends[first - 1];
    const char* bytes = held.bytes.data() + from;
    const std::size_t count = held.bytes.size() - from;
    ssize_t written = calls.write(eventLog.fd, bytes, count);
    while (written < 0 && errno == EINTR) written = calls.write(eventLog.fd, bytes, count);
    if (written < 0) written = 0;
    const std::size_t took = from + static_cast<std::size_t>(written);
    std::size_t whole = first;
    while (whole < held.ends.size() && held.ends[whole] <= took) ++whole;
    const std::size_t part = took - (whole == 0 ? 0 : held.ends[whole - 1]);
    if (part > 0) {
        off_t end = lseek(eventLog.fd, 0, SEEK_CUR);
        if (end >= static_cast<off_t>(part)) static_cast<void>(calls.truncate(eventLog.fd, end - static_cast<off_t>(part)) == 0);
    }
    return whole;
}

// The held lines go out together, in one write when the host takes them all. A line the host
// does not take whole is not written (and the result is false); the lines after it are tried
// again the same way, so that each line's fate is its own, as if it had been written alone.
bool writeHeld() {
    if (held.ends.empty()) return true;
    bool allWritten = logStillNamed();
    std::size_t next = allWritten ? 0 : held.ends.size();
    while (next < held.ends.size()) {
        const std::size_t whole = writeLinesFrom(next);
        if (whole < held.ends.size()) allWritten = false;  // line number whole was not taken whole
        next = whole + 1;
    }
    held.bytes.clear();
    held.ends.clear();
    return allWritten;
}

// A path of the program's as the screen shows it, so the log never spells a name the user did
// not see: with long names as the character plane shows host bytes (and typed text, which is
// UTF-8 then), escapes as their characters; else each byte as its code page 437 glyph.
void appendShownName(std::string& line, std::string_view path) {
    if (longNames()) {
        appendJsonString(line, shownText(path));
    } else {
        appendShownString(line, path);
    }
}

}  // namespace

bool openEventLog(const std::string& path, std::string& error) {
    closeEventLog();
    EventLog opened;
    if (path.empty()) return true;
    if (!openLogFile(path, opened, error)) return false;
    holdAsTheLog(std::move(opened));
    return true;
}

void closeEventLog() {
    if (eventLog.fd >= 0) {
        writeHeld();
        fileCalls().close(eventLog.fd);
    }
    holdAsTheLog({});
}

bool eventLogOn() { return eventLog.fd >= 0; }

bool isEventLogFile(std::uint64_t device, std::uint64_t inode) {
    return inode != 0 && listedOutInode.load(std::memory_order_relaxed) == inode &&
           listedOutDevice.load(std::memory_order_relaxed) == device;
}

void holdFileEvent(const FileRecord& record) {
    if (!eventLogOn()) return;
    std::string& line = held.bytes;
    appendLineStart(line, eventName(record.event));
    line.push_back(',');
    appendHostPathFields(line, "path", record.hostPath);
    line += ",\"name\":";
    appendShownName(line, record.shownName);
    if (record.event == FileEvent::trashed) {
        line.push_back(',');
        appendHostPathFields(line, "trash_path", record.trashPath);
    }
    if (record.event == FileEvent::notErased || record.event == FileEvent::wipedNotErased) {
        line += ",\"reason\":";
        appendJsonString(line, record.reason);
    }
    holdLine();
}

std::size_t heldFileEvents() { return held.ends.size(); }

bool writeHeldFileEvents() { return !eventLogOn() || writeHeld(); }

bool logFileEvent(const FileRecord& record) {
    holdFileEvent(record);
    return writeHeldFileEvents();
}

bool logScan(int drive, long directories, long files, const std::vector<std::string>& notRead) {
    if (!eventLogOn()) return true;
    const DriveRoot* root = driveRoot(drive);
    std::string hostRoot;
    if (root != nullptr) descriptorPath(root->fd, hostRoot);
    std::string& line = held.bytes;
    appendLineStart(line, "scan");
    line.push_back(',');
    appendHostPathFields(line, "path", hostRoot);
    line += ",\"drive\":\"";
    line.push_back(static_cast<char>('A' + drive - 1));
    line.push_back('"');
    appendNumberField(line, "directories", directories);
    appendNumberField(line, "files", files);
    appendNumberField(line, "dirs_not_read", static_cast<long>(notRead.size()));
    line += ",\"not_read\":[";
    for (std::size_t i = 0; i < notRead.size(); ++i) {
        line += i == 0 ? "{" : ",{";
        appendHostPathFields(line, "path", notRead[i]);
        line.push_back('}');
    }
    line.push_back(']');
    holdLine();
    return writeHeld();
}

bool logReport(std::string_view name, long lines, std::string_view writtenTo) {
    if (!eventLogOn()) return true;
    std::string hostPath(writtenTo);
    if (hostPath.empty()) hostPathOf(name, hostPath);
    std::string& line = held.bytes;
    appendLineStart(line, "report");
    line.push_back(',');
    appendHostPathFields(line, "path", hostPath);
    line += ",\"name\":";
    appendShownName(line, name);
    appendNumberField(line, "lines", lines);
    holdLine();
    return writeHeld() && syncEventLog();
}

bool syncEventLog() { return !eventLogOn() || (writeHeld() && fileCalls().syncData(eventLog.fd) == 0); }

}  // namespace zelkor::platform
