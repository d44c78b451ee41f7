// The disk operating system's file services over drives mapped to host directories.
//
// A path is an optional drive letter and colon, then components separated by '\' or '/'; a
// relative path starts at the current drive's root. A component that is a valid short name
// (ASCII letters without case) names the entry with that short name, and only that one, so a
// name the catalog took keeps meaning the file it meant; any other component names the entry
// of exactly that host name. '..' never climbs above a drive's root, no symbolic link is ever
// followed, and nothing outside a drive's directory (or beyond a mount point inside it) is
// listed, opened, changed or erased. Every directory on a path must be the very one (device and
// inode) the scan read there: a path through one replaced since is not found (drives.h). An
// entry that is a mount point (a file or a directory of another mount) is not part of the drive:
// no listing shows it, and every write, wipe, mode change and erase checks the entry's own mount
// as it acts, since a mount may be made after the scan.
//
// Every service answers with a DOS result code; none brings up a prompt or stops the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/text.h"

namespace zelkor::platform {

enum : std::int16_t {
    kDosOk = 0,
    kFileNotFound = 2,
    kPathNotFound = 3,
    kTooManyOpenFiles = 4,  // no descriptor to be had, even after the file services gave theirs back
    kAccessDenied = 5,
    kInvalidHandle = 6,   // a write or close of a file that was never opened
    kNoMoreFiles = 18,
    kWriteFault = 29,     // the host failed a write, a sync or a close
    kDiskFull = 39,       // a write found the disk (or the user's quota) full
};

enum : std::uint8_t {
    kAttrReadOnly = 1,
    kAttrHidden = 2,
    kAttrSystem = 4,
    kAttrDirectory = 16,
    kAttrArchive = 32,
};

struct FindState;  // the directory listing a search walks; owned by its SearchRecord
struct FindStateRelease {
    void operator()(FindState* state) const;
};

// One entry found by findFirst/findNext. The search in progress belongs to the record:
// destroying or reusing the record ends it.
//
// The name and the kind of an entry come with the listing; whether it may be written and its
// size are asked of the host only when attribute() or size() is called, so a caller that only
// needs to tell directories from files should ask isDirectory(), which costs nothing.
struct SearchRecord {
    Text name;  // the short name, NAME.EXT; with long names the host name (up to 255 bytes)
    std::uint8_t attribute() const;
    std::uint32_t size() const;      // as shown: capped at 4,294,967,295
    std::uint64_t hostSize() const;  // the real length
    bool isDirectory() const;        // attribute() has kAttrDirectory
    // A subdirectory a wildcard search hands out, as a number by which findFirstFound lists it
    // in its turn without taking its path apart again: where its parent's listing found it.
    // 0 for any other entry.
    std::uint32_t foundDirectory() const;

    std::unique_ptr<FindState, FindStateRelease> state;
};

// Entries whose short name matches the pattern's last component (DOS wildcards * and ?, name
// and extension matched apart), in the host names' byte order. Ordinary files always; hidden,
// system, volume label and directory entries only when the mask has their bit. A directory
// also lists "." and "..". A last component without wildcards names one entry as a path does.
// Codes: 0 found; 18 nothing matches the wildcards; 2 no entry of that name; 3 path not found;
// 4 the directory cannot be opened for want of descriptors; 5 the directory may not be read.
std::int16_t findFirst(std::string_view pattern, std::uint8_t mask, SearchRecord& record);
std::int16_t findNext(SearchRecord& record);

// As findFirst(pattern, mask, record) for pattern the path of a directory that a wildcard
// search of this scan handed out as found (SearchRecord::foundDirectory) and a wildcard last
// component: the directory is taken by found where it can be, by its path otherwise. A found of
// 0 is the path alone.
std::int16_t findFirstFound(std::uint32_t found, std::string_view pattern, std::uint8_t mask, SearchRecord& record);

// Only the read-only bit has a host form (the owner's write permission); the other bits are
// accepted without effect. A link is never read-only: asking to make one so gives code 5.
std::int16_t setFileAttributes(std::string_view path, std::uint8_t attributes);

// Removes a regular file or a link (never its target), or another entry that is not a
// directory; never a directory or a mount point (code 5). It changes no mode: removing a name
// needs no permission on the file, whose mode a hard link shares with names outside the drive.
std::int16_t eraseFile(std::string_view path);

// With --trash: moves what eraseFile would remove into the trash of its own file system (the
// Trash standard's home trash or top directory trash, see trash.h), with its .trashinfo
// made first; trashPath is then where it lies. Nothing is ever copied: a file with no trash on
// its file system is refused (code 5), and so is everything eraseFile refuses.
std::int16_t trashFile(std::string_view path, std::string& trashPath);

// Erasing many files at once (the deletion of a list): the caller starts the files one after
// the other, in its order, and finishes them in the same order, so that what it shows and logs
// comes out as with eraseFile one file at a time.
//   - startErase looks the file up as eraseFile does (the path walk with its identity and mount
//     rules, the directory's listing); only the unlink runs on a worker of the file services,
//     from a descriptor of the directory of its own.
//   - With hostPath, startErase also gives what hostPathOf would give for the path, from the
//     same lookup (for the log, before the file goes).
//   - With wipe (secure mode), the file is overwritten first, as a record file is (see below)
//     with wipe's record, as many times as wipe says for its length as opened; the worker
//     writes, syncs, cuts and closes it, and erases the name only once all of that succeeded.
//     A name that is no file of its own (a link, a file of more names than one) is erased
//     unwiped; a file that cannot be wiped (not opened for writing, records that fall short of
//     the old end, a sync, cut or close that fails) is not erased at all. No file is ever left
//     half wiped: every job started is carried out whole, also when the batch stops.
//   - At most kMostErasesInFlight files are started and not finished, and the wipes in flight
//     hold at most kMostUnwrittenWipe bytes of records not written yet (a larger file goes alone);
//     startErase is refused (false) beyond the first, and waits for the workers at the second.
//   - finishErase waits for the oldest file started and gives its code as eraseFile would;
//     failureReason then tells why it was refused. With wipe it also says what became of the
//     wipe; a wipe that failed gives the code and the reason of what failed.
//   - Each file in flight holds a descriptor of its directory (and a wipe its file's) until it
//     is done, and the files in flight hold no more than a share of the process's limit. Should
//     the lookup or a wipe's open run short of descriptors all the same, the files in flight are
//     let finish, it is made once more, and the batch goes on with fewer in flight; a file that
//     still cannot be looked up finishes with kTooManyOpenFiles ("too many open files"), and a
//     wipe that still cannot be opened fails.
//   - Between a start and its finish the caller may use any other service but one that erases,
//     moves or writes a file the batch holds (the deletion calls none).
constexpr std::size_t kMostErasesInFlight = 64;
constexpr std::uint64_t kMostUnwrittenWipe = std::uint64_t{64} << 20;
struct WipeRecords {
    const std::uint8_t* record;  // lives while the batch has files in flight
    std::uint16_t recordSize;
    std::uint64_t (*recordsFor)(std::uint64_t length);
};
enum class WipeDone : std::uint8_t {
    notAsked,
    wiped,           // overwritten whole, synced and cut; the code is the erase's
    notOverwritten,  // no file of the name's own, or gone: erased (or not) by name alone
    failed,          // not wiped, and so not erased
};
bool startErase(std::string_view path, std::string* hostPath = nullptr, const WipeRecords* wipe = nullptr);
std::int16_t finishErase(WipeDone* wipe = nullptr);
std::size_t erasesInFlight();

// Why the latest eraseFile, trashFile, finishErase or record file service that failed with code
// was refused, in the host's words ("Operation not permitted") or the disk services' own ("no
// trash on its file system", "too many open files").
std::string_view failureReason(std::int16_t code);

// The absolute host path a path names, for the event log and the report for the host: its
// directory's host path and the entry's host name. An entry gone since the scan is named by the
// host name it had, and a name no entry ever had (a report's, before it is made) as given.
// Codes 0, or kPathNotFound when the directory cannot be reached now: hostPath then holds the
// path as the scan found it (the host names of its directories and its own), for the log, or
// nothing when the way was never known.
std::int16_t hostPathOf(std::string_view path, std::string& hostPath);

// The secure wipe's record file: opened without following links and overwritten in place from
// its first byte; closing syncs the data to the disk and cuts the file to the length written
// (never below its old length once a write failed, so that what was not overwritten stays in
// the file). A read-only file gets the owner's write permission for the time of the wipe and its
// old mode back at the close. A name that is not a regular file of the drive (a mount point is
// not) or a file with more than one hard link is not opened (code 5: its data is not the name's
// alone); a name not there yet is created. A regular file the host will not open for writing
// gives kWriteFault. A failed write gives kDiskFull or kWriteFault, and so does a close whose
// sync, cut or close failed; failureReason then has the host's words for it.
struct RecordFile;
std::int16_t createRecordFile(std::string_view path, std::uint16_t recordSize, RecordFile*& file);
// The length the file had when it was opened (from its descriptor): what a wipe must cover.
std::uint64_t recordFileOldLength(const RecordFile* file);
std::int16_t writeRecord(RecordFile* file, const std::uint8_t* record);
std::int16_t closeRecordFile(RecordFile* file);

// Text files: each line is written as given with CR LF. A name whose last component is not
// there yet is created as typed, and synced at the close. An existing file is replaced whole: the new text goes into a
// new file beside it (with the old one's mode), which is synced and then renamed over it at the
// close, so a failure leaves the old file as it was; a file with more than one hard link is
// written in place, since its other names must see the new text. A directory, a link, a mount
// point, anything but a regular file and a read-only file are refused (code 5). Every write
// reports its own fate (kDiskFull, kWriteFault); the close reports the first failure, and then
// removes what it wrote: the new file beside the old one, or the half-written file of the name
// (kAccessDenied when the new file could not take the name).
struct TextFile;
std::int16_t createTextFile(std::string_view path, TextFile*& file);
std::int16_t writeTextLine(TextFile* file, std::string_view text);
std::int16_t closeTextFile(TextFile* file);

// With host names a report is named by a host path (host_files.h: absolute, or relative to the
// directory the program was started from) and its lines end with LF alone, as the host's tools
// read them; otherwise it is the text file above, replaced, refused and failed alike. A link in
// the last component is never followed: it is refused as any link is.
//   - findHostFile: 0 when the name is there (anything but a directory); kFileNotFound when its
//     directory is there and the name is not; kAccessDenied for a directory; kPathNotFound when
//     the directory cannot be reached.
//   - textFileHostPath: where the file lies, as an absolute host path (the kernel's name for its
//     directory, then its name); empty for a file of a drive.
std::int16_t findHostFile(std::string_view hostPath);
std::int16_t createHostTextFile(std::string_view hostPath, TextFile*& file);
std::string_view textFileHostPath(const TextFile* file);

}  // namespace zelkor::platform
