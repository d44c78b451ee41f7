// The Text File Output dialog: the full paths of the tagged lists' files, in slot order, one per
// line, into a file whose name the user types. It asks before it replaces an existing file and
// changes nothing in the catalog or the lists.
//
// A report that could not be made whole (the file cannot be created, the disk fills up) is not
// passed over in silence: the dialog says why and waits for a key before it closes. The text
// file service leaves no half report to be taken for a whole: an old report it was to replace
// stays as it was. A whole report goes into the event log; a log that cannot take it is said the
// same way.
//
// With host names the report is for the host's tools: its name is a host path and each line the
// absolute host path of a file, ended by LF alone (text_file: createHostTextFile), so that
// `xargs -d '\n'` and `while read -r` take every line as one file. A path that holds a line end
// would read as two, and one the host cannot name now (its directory gone or replaced) would
// name nothing: both are left out, and the window says how many.
#include <string>

#include "catalog/records.h"
#include "fileops/file_operations.h"
#include "fileops/full_path.h"
#include "input/prompts.h"
#include "platform/disk/disk.h"
#include "platform/disk/drives.h"
#include "platform/disk/event_log.h"
#include "platform/machine/break_request.h"
#include "platform/machine/console.h"
#include "screen/window_stack.h"
#include "search/list_store.h"

namespace zelkor::fileops {

using catalog::FileEntry;

namespace {

constexpr int kBlue = 1;
constexpr std::uint8_t kExistingFileMask = 70;  // hidden and system files count as existing

enum class NameVerdict { write, quit, askAgain };

// The report goes to a host path, and its lines are host paths.
bool forTheHost() { return platform::longNames(); }

std::int16_t lookUp(const Text& name) {
    if (forTheHost()) return platform::findHostFile(name);
    platform::SearchRecord found;
    return platform::findFirst(name, kExistingFileMask, found);
}

NameVerdict judgeName(const Text& name) {
    if (name.empty()) return NameVerdict::quit;
    std::int16_t code = lookUp(name);
    if (code == platform::kDosOk) {
        platform::writeText("File exists,");
        platform::writeLineEnd();
        platform::writeText("overwrite(y/n)");
        std::uint8_t answer = input::readUpperKey();
        platform::writeLineEnd();
        return answer == 'Y' ? NameVerdict::write : NameVerdict::quit;
    }
    if (code == platform::kFileNotFound || code == platform::kNoMoreFiles) return NameVerdict::write;
    return NameVerdict::askAgain;  // no such directory, or the name cannot be looked up
}

// What a failed write or close says: a full disk only where the host said so.
std::string_view reportFailure(std::int16_t code) {
    switch (code) {
        case platform::kDiskFull: return "disk full";
        case platform::kAccessDenied: return "cannot replace";
        default: return "write error";
    }
}

struct Report {
    long lines = 0;         // lines written
    long lineEnds = 0;      // host paths left out: they hold a line end
    long unnamed = 0;       // left out: the host cannot name them now
    std::string writtenTo;  // a host path report: where it lies
};

bool holdsLineEnd(std::string_view path) { return path.find_first_of("\r\n") != std::string_view::npos; }

// One record's line: its full path, or for the host its absolute host path, when it has one
// that reads as one line. The code of the write, if there was one.
std::int16_t writeRecordLine(platform::TextFile* file, const FileEntry& r, Report& report) {
    std::string hostPath;
    if (forTheHost()) {
        if (platform::hostPathOf(fullPath(r), hostPath) != platform::kDosOk) {
            ++report.unnamed;
            return platform::kDosOk;
        }
        if (holdsLineEnd(hostPath)) {
            ++report.lineEnds;
            return platform::kDosOk;
        }
    }
    std::int16_t code = forTheHost() ? platform::writeTextLine(file, hostPath)
                                     : platform::writeTextLine(file, fullPath(r));
    if (code == platform::kDosOk) ++report.lines;
    return code;
}

// Returns the reason the report is not whole, or an empty text when it is.
std::string_view writeReport(const Text& name, Report& report) {
    platform::atFileBoundary();  // a break during the report waits until it is whole
    platform::TextFile* file = nullptr;
    std::int16_t created = forTheHost() ? platform::createHostTextFile(name, file)
                                        : platform::createTextFile(name, file);
    if (created != platform::kDosOk) return "cannot create";
    report.writtenTo = platform::textFileHostPath(file);
    std::int16_t code = platform::kDosOk;
    for (int i = 1; i <= catalog::kMaxLists && code == platform::kDosOk; ++i) {
        if (catalog::listTagged[i] != 1) continue;
        for (const FileEntry* r = catalog::listHead[i]; r != nullptr && code == platform::kDosOk; r = r->next) {
            code = writeRecordLine(file, *r, report);
        }
    }
    std::int16_t closed = platform::closeTextFile(file);  // the first failure, if any
    return closed == platform::kDosOk ? std::string_view{} : reportFailure(closed);
}

void writeLeftOut(long count, std::string_view why) {
    if (count == 0) return;
    platform::writeNumber(count, 0);
    platform::writeText(" left out: ");
    platform::writeText(why);
    platform::writeLineEnd();
}

}  // namespace

void textOutputDialog() {
    if (catalog::catalogLoaded == 0 || search::nextFreeList() <= 1) return;
    screen::openWindow(29, 10, 60, 15, kBlue, 7, 1, 2);
    screen::writeWindowTitle("Text File Output", 0, screen::colorAttr(7, kBlue));
    Text name;
    NameVerdict verdict = NameVerdict::askAgain;
    while (verdict == NameVerdict::askAgain) {
        platform::writeText("Enter output filename");
        platform::writeLineEnd();
        name = platform::readLine();
        verdict = judgeName(name);
    }
    if (verdict == NameVerdict::write) {
        Report report;
        std::string_view failure = writeReport(name, report);
        if (!failure.empty()) {
            platform::writeText("not written: ");
            platform::writeText(failure);
            platform::writeLineEnd();
            input::pressAnyKey(1);
        } else {
            writeLeftOut(report.lineEnds, "line end");
            writeLeftOut(report.unnamed, "not found");
            const bool logged = platform::logReport(name, report.lines, report.writtenTo);
            if (!logged) {
                platform::writeText("log not written");
                platform::writeLineEnd();
            }
            if (!logged || report.lineEnds + report.unnamed > 0) input::pressAnyKey(1);
        }
    }
    screen::closeWindow();
}

}  // namespace zelkor::fileops
