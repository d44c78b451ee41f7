// The Drive Selection dialog: picks a drive, throws away the old catalog and every result list,
// reads each directory of the drive once, breadth-first, and builds the new catalog.
//
// The breadth-first order comes from the DirectoryTable itself: a directory found while slot k
// is read goes into the next free slot, and the scan loop reads the slots in turn until it has
// passed dirCount. No call stack grows with the depth of the drive.
//
// With the event log the scan is recorded once it is done (drive, host root, counts, the host
// paths of the directories not read); a log that cannot take it is said on a line of its own
// before "press any key".
#include "catalog/drive_scan.h"

#include <string>
#include <vector>

#include "catalog/directories_not_read.h"
#include "catalog/drive_probe.h"
#include "catalog/name_index.h"
#include "input/mouse.h"
#include "input/prompts.h"
#include "platform/disk/drives.h"
#include "platform/disk/event_log.h"
#include "platform/machine/console.h"
#include "screen/window_stack.h"

namespace zelkor::catalog {

namespace {

constexpr std::uint8_t kEveryEntryKind = 63;

bool isDotEntry(std::string_view name) { return name == "." || name == ".."; }

// The longest directory path the catalog keeps, final backslash included: a PathString, or with
// long names what the host allows.
std::size_t longestDirectoryPath() {
    return platform::longNames() ? static_cast<std::size_t>(kMaxHostPathLength) : static_cast<std::size_t>(kMaxPathLength);
}

// A subdirectory whose path does not fit the catalog is left out altogether (neither stored
// nor read, and not counted in dirCount): a cut path could name another directory, or make its
// search pattern match the parent's files, and a later erase would hit a file the user never
// saw. Past the limit every directory found overwrites the last slot until that slot is read;
// from then on the slot's path belongs to the files read from it, and a directory found while it
// is read (one the scan would never read) is left out as well.
//
// Every directory left out so, and every one overwritten in the last slot before its turn, is
// noted as not read.
void addDirectory(DirIndex parentIndex, std::string_view name, const platform::SearchRecord& record) {
    const DirIndex last = maxDirIndex();
    if (directoryPathLength(parentIndex) + name.size() + 1 > longestDirectoryPath()) {
        noteDirectoryNotRead({parentIndex, keepDirectoryName(name), NotReadReason::pathTooLong, 0});
        return;
    }
    if (parentIndex == last) {
        noteDirectoryNotRead({parentIndex, keepDirectoryName(name), NotReadReason::pastLimit, 0});
        return;
    }
    if (dirCount == last) {
        noteDirectoryNotRead({directoryParent(last), directoryName(last), NotReadReason::pastLimit, 0});
    } else {
        ++dirCount;
    }
    setDirectorySlot(dirCount, parentIndex, keepDirectoryName(name), record.foundDirectory());
}

// The lists go first: their records copy catalog records.
void releaseCatalogAndLists() {
    for (int i = 1; i <= kMaxLists; ++i) {
        releaseChain(listHead[i]);
        listTagged[i] = 0;
    }
    releaseCatalogChain();
}

void writeCount(std::string_view label, long count) {
    platform::writeText(label);
    platform::writeNumber(count, 0);
}

// Reads the DirectoryTable slot by slot from the root while the progress window shows the
// subdirectories and files found so far after each directory.
void scanDrive(std::int32_t& fileCount) {
    DirIndex scanPosition = 0;
    do {
        scanDirectory(scanPosition, fileCount);
        ++scanPosition;
        platform::writeLineEnd();
        writeCount("Directories ", dirCount);
        platform::writeLineEnd();
        writeCount("Files       ", fileCount);
    } while (scanPosition <= dirCount);
}

// The host paths of the directories the scan did not read, for the log: each named from its
// parent, which the scan did read, so that one gone since is named too.
std::vector<std::string> notReadHostPaths() {
    std::vector<std::string> paths;
    if (!platform::eventLogOn()) return paths;
    for (std::size_t i = 0; i < directoriesNotReadCount(); ++i) {
        const PathText spelled = notReadPath(directoryNotRead(i));
        std::string_view path = spelled;
        if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
        std::string hostPath;
        platform::hostPathOf(path, hostPath);
        paths.push_back(hostPath);
    }
    return paths;
}

void buildCatalog() {
    sortCatalog();
    buildIndex(distinctNameCount);
}

}  // namespace

void driveSelectionDialog() {
    screen::openWindow(20, 10, 44, 22, 0, 7, 2, 2);
    screen::writeWindowTitle("Drive Selection", 0, screen::colorAttr(7, 0));
    std::int16_t drive = selectDrive();
    if (drive <= 0) {
        screen::closeWindow();
        return;
    }
    const char letter = driveLetter(drive);
    platform::writeText("scanning--> ");
    platform::writeChar(static_cast<std::uint8_t>(letter));
    platform::writeText(":\\");
    platform::writeLineEnd();

    std::int32_t fileCount = 0;
    releaseCatalogAndLists();
    foldedNames = platform::longNames() ? 1 : 0;
    forgetDirectoriesNotRead();
    resetDirectoryTable(letter);

    screen::openWindow(21, 14, 40, 15, 0, 7, 0, 0);
    input::mouseHide();
    platform::beginDriveScan(drive);
    scanDrive(fileCount);
    screen::closeWindow();
    input::mouseShow();

    catalogLoaded = 1;
    buildCatalog();
    writeCount("Directories ", dirCount + 1);
    platform::writeLineEnd();
    writeCount("Files       ", fileCount);
    platform::writeLineEnd();
    platform::writeText("done....");
    platform::writeLineEnd();
    // A scan that left directories out says so: their files are missing from the catalog.
    if (directoriesNotReadCount() > 0) {
        writeCount("dirs not read: ", static_cast<long>(directoriesNotReadCount()));
        platform::writeLineEnd();
    }
    if (!platform::logScan(drive, dirCount + 1L, fileCount, notReadHostPaths())) {
        platform::writeText("log not written");
        platform::writeLineEnd();
    }
    input::pressAnyKey(1);
    screen::closeWindow();
}

void scanDirectory(DirIndex dirIndex, std::int32_t& fileCount) {
    static PathText pattern;  // kept from one directory to the next: 4 KB to set afresh
    spellDirectoryPath(dirIndex, pattern);
    pattern.append("*.*");
    platform::SearchRecord record;
    std::int16_t code = platform::findFirstFound(directoryFound(dirIndex), pattern, kEveryEntryKind, record);
    // An empty root has no entries at all; any other failure leaves the directory unread.
    if (code != platform::kDosOk && code != platform::kNoMoreFiles) {
        noteDirectoryNotRead({dirIndex, kNoName, NotReadReason::notListed, code});
    }
    while (code == platform::kDosOk) {
        std::string_view name = record.name.view();
        if (!isDotEntry(name)) {
            if (record.isDirectory()) {
                addDirectory(dirIndex, name, record);
            } else {
                ++fileCount;
                insertName(record, dirIndex);
            }
        }
        code = platform::findNext(record);
    }
}

void insertName(const platform::SearchRecord& record, DirIndex dirIndex) { collectFile(record.name.view(), dirIndex); }

}  // namespace zelkor::catalog
