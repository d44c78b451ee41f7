// The event log (--log FILE): a record of what the program did to host files, one JSON object a
// line (JSON Lines), appended. The scan, the deletion and the report call it; without a log
// every call does nothing and succeeds.
//
// Every line has "time" (UTC, ISO 8601), "event" and "path", the absolute host path; a path that
// is not valid UTF-8 is written with U+FFFD for each invalid sequence and comes again, exactly,
// in "path_bytes" (base64). Each line goes to the file whole or not at all: a line the host
// takes only in part is cut off again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelkor::platform {

// Opens the log at path (created with mode 0600 when new, never through a link), or closes it
// when path is empty. Anything but a regular file is refused with a reason. The log stays the
// file the path names: once the path names another file or none (the log renamed away or
// removed), the next line goes to the file at the path, opened as here, and a path that names
// nothing that may be opened so takes no line.
bool openEventLog(const std::string& path, std::string& error);
void closeEventLog();
bool eventLogOn();

// The log file itself is never listed on a drive (listing/directory_listing.h): by its device
// and inode.
bool isEventLogFile(std::uint64_t device, std::uint64_t inode);

// kept: the copy of a group of copies that a deletion keeps (--same-content).
enum class FileEvent : std::uint8_t { erased, trashed, wiped, wipedNotErased, notErased, kept };

// One file a deletion handled. hostPath from hostPathOf (disk.h), taken before the file was
// acted on; shownName is the DOS path as the window shows it; trashPath for trashed only;
// reason for the refusals (not erased, wiped, not erased) only.
struct FileRecord {
    FileEvent event;
    std::string_view hostPath;
    std::string_view shownName;
    std::string_view trashPath;
    std::string_view reason;
};

// Each gives false when the line could not be written whole: the caller stops what it is doing
// after the file in hand and says "log not written". Lines held before it are written first,
// and their fate counts too.
bool logFileEvent(const FileRecord& record);

// Many files at once (the deletion's batch): each file's line is held, in order, and the lines
// held go to the file together, in one write when the host takes them all.
//   - The caller holds no more lines than it has files in flight, so that a log that fails
//     stops the deletion as soon as it would with a write for each line.
//   - writeHeldFileEvents gives false when any line held could not be written whole. Each line
//     fares as if it had been written alone: those the host took whole stay, a part it took of
//     one is cut off again, and the lines after it are tried once more.
//   - Every other line of the log, the log's sync and its close write the lines held first.
void holdFileEvent(const FileRecord& record);
std::size_t heldFileEvents();
bool writeHeldFileEvents();

// A scan of drive 1..10 (A..J): the directories and files its final counts show, and the
// directories found and not read, by host path.
bool logScan(int drive, long directories, long files, const std::vector<std::string>& notRead);

// A report written whole: its name as typed, and its line count. Its path is where it was
// written (textFileHostPath, disk.h), or, when that is empty, what the name names on its drive.
// Syncs the log.
bool logReport(std::string_view name, long lines, std::string_view writtenTo = {});

// Syncs the log to the disk: the deletion calls it at the end of each list.
bool syncEventLog();

}  // namespace zelkor::platform
