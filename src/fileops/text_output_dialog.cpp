// The Text File Output dialog: the full paths of the tagged lists' files, in slot order, one per
// line, into a file whose name the user types. It asks before it replaces an existing file and
// changes nothing in the catalog or the lists.
//
// A report that could not be made whole (the file cannot be created, the disk fills up) is not
// passed over in silence: the dialog says why and waits for a key before it closes. The text
// file service leaves no half report to be taken for a whole: an old report it was to replace
// stays as it was. A whole report goes into the event log; a log that cannot take it is said the
// same way.
#include "catalog/records.h"
#include "fileops/file_operations.h"
#include "fileops/full_path.h"
#include "input/prompts.h"
#include "platform/disk/disk.h"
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

NameVerdict judgeName(const Text& name) {
    if (name.empty()) return NameVerdict::quit;
    platform::SearchRecord found;
    std::int16_t code = platform::findFirst(name, kExistingFileMask, found);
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

// Returns the reason the report is not whole, or an empty text when it is; lines counts the
// lines written.
std::string_view writeReport(const Text& name, long& lines) {
    platform::atFileBoundary();  // a break during the report waits until it is whole
    lines = 0;
    platform::TextFile* file = nullptr;
    if (platform::createTextFile(name, file) != platform::kDosOk) return "cannot create";
    std::int16_t code = platform::kDosOk;
    for (int i = 1; i <= catalog::kMaxLists && code == platform::kDosOk; ++i) {
        if (catalog::listTagged[i] != 1) continue;
        for (const FileEntry* r = catalog::listHead[i]; r != nullptr && code == platform::kDosOk; r = r->next) {
            code = platform::writeTextLine(file, fullPath(*r));
            lines += code == platform::kDosOk ? 1 : 0;
        }
    }
    std::int16_t closed = platform::closeTextFile(file);  // the first failure, if any
    return closed == platform::kDosOk ? std::string_view{} : reportFailure(closed);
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
        long lines = 0;
        std::string_view failure = writeReport(name, lines);
        if (!failure.empty()) {
            platform::writeText("not written: ");
            platform::writeText(failure);
            platform::writeLineEnd();
            input::pressAnyKey(1);
        } else if (!platform::logReport(name, lines)) {
            platform::writeText("log not written");
            platform::writeLineEnd();
            input::pressAnyKey(1);
        }
    }
    screen::closeWindow();
}

}  // namespace zelkor::fileops
