// Paths of the disk operating system resolved on a drive's host directory.
//
// A path is an optional drive letter and colon, then components separated by '\' or '/'
// (leading, doubled and trailing separators are the same as one); a relative path starts at the
// current drive's root, which is every drive's current directory. '.' stays and '..' goes up
// but never above the root; both are taken from the path's text, before any directory is
// opened. The remaining directory components are opened one at a time from the drive's root
// descriptor, each by the host name its short (or host) name stands for, without following a
// symbolic link, without entering a mount point, and only when it is the very directory
// (device and inode) its parent's listing in this scan found under that name. So whatever a path says, an absolute host
// path typed as a name included, it can only ever reach what lies within its drive.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/disk/drive_table.h"
#include "platform/disk/listing/directory_names.h"

namespace zelkor::platform {

// A directory of a drive, open for operations relative to it. A subdirectory's fd is its own,
// and may be a path-only fd until the directory has to be read; a root's is the drive's, which
// is only borrowed.
struct OpenedDirectory {
    int fd = -1;
    bool owned = false;
    bool pathOnly = false;
    const DriveRoot* drive = nullptr;
    DirectoryNames* names = nullptr;
    bool isRoot = true;
    // The host path below the root it was reached by, while the directory cache's watches say no
    // directory on that way has moved since (a kept directory, or the root): the event log names
    // its files from it without asking the kernel for each.
    bool wayKnown = false;
    std::string way;

    OpenedDirectory() = default;
    OpenedDirectory(const OpenedDirectory&) = delete;
    OpenedDirectory& operator=(const OpenedDirectory&) = delete;
    ~OpenedDirectory();
    int listingFd();  // the fd, made readable first if it is path-only (-1 and errno on failure)
    int release();    // a readable fd of the directory that the caller owns from now on (or -1, errno)
    // An fd of the directory, path-only or not, for another thread to work from: the caller owns it
    // from now on; its own, or a duplicate of the one it borrows (or -1, errno).
    int handOver();
    // Short of descriptors: the directory leaves the cache if it was kept there (its fd is its
    // own from now on), and the file services give back every other descriptor they hold.
    void giveOthersBack();

private:
    int openReadable();
};

// Opens the directory that holds the path's last component and gives that component (empty
// when the path ends with a separator or is a drive alone). Codes: 0; kPathNotFound when the
// drive is not mapped or a directory on the way does not exist on the drive; kTooManyOpenFiles
// when a directory on the way could not be opened for want of descriptors.
// keepOpen: the directory reached the quick way is kept open for the next calls (directory_cache.h),
// for a run of look-ups in the same directories; a listing that is read once (a wildcard search,
// the scan's) does not keep it, which spares a watch of every directory on the way.
std::int16_t openContainingDirectory(std::string_view path, OpenedDirectory& directory,
                                     std::string_view& lastComponent, bool keepOpen = true);

// False once the host has refused the quick open of a directory (one openat2 from the drive's
// root, see listing/safe_open.h): from then on every path is walked. Tests must know which way
// they tried.
bool quickOpensInUse();

// A directory the subdirectory tables know all the way from the drive's root, found without
// touching the disk: where its parent's listing found it, and its host path below the root.
struct KnownDirectory {
    const DriveRoot* drive = nullptr;
    DirectoryNames* names = nullptr;
    DirectoryIdentity identity;
    std::string hostPath;  // "" for the root
    bool isRoot = true;
};

// The directory that holds the path's last component, as the tables know it, and that
// component; false when the drive is not mapped or a directory on the way is not in the tables
// (then openContainingDirectory finds out what the disk holds).
bool knownContainingDirectory(std::string_view path, KnownDirectory& known, std::string_view& lastComponent);

// An entry a last component names, as found in the directory's kept listing.
struct FoundEntry {
    std::string hostName;
    ShortCode code = kNoShortName;
    EntryKind kind = EntryKind::gone;
    std::uint8_t readOnly = 0;
    std::uint8_t byAlias = 0;  // long names: shown by its short name
    std::uint32_t index = 0;
};

// Looks the component up in the directory's kept listing, reading the directory once more
// when it is not there (it may be new). False when nothing is named by it; code then tells
// whether the directory could be read at all.
bool findEntry(OpenedDirectory& directory, std::string_view component, FoundEntry& found, std::int16_t& code);

// For a service about to change an entry: opens the directory that holds the path's last
// component (every directory on the way the one the scan read) and finds the entry the
// component names there. What was read ahead is dropped first, since it may be about to
// change. Codes: 0; kFileNotFound with last set to the component, which names nothing there
// yet; kPathNotFound; kAccessDenied when the path names a directory itself ('.', '..', a
// trailing separator) or the directory cannot be read.
std::int16_t locateEntry(std::string_view path, OpenedDirectory& directory, std::string_view& last,
                         FoundEntry& found);

// Asks the host what the entry is now (statx without following a link, mount id, size and
// times included).
// Codes: 0; kFileNotFound when it is gone; kAccessDenied when it is a mount point or lies on
// another mount, and so is not part of the drive.
std::int16_t entryOnDrive(const OpenedDirectory& directory, const FoundEntry& found, struct statx& sx);

// Marks an entry the program has just erased, so that its name finds nothing (in the kept
// listing of the directory whose names these are).
void forgetEntry(OpenedDirectory& directory, const FoundEntry& found);
void forgetEntry(DirectoryNames& names, const FoundEntry& found);

bool isDotName(std::string_view component);
bool hasWildcard(std::string_view component);

// Whether a component can be given to the host as a new name: not empty, no NUL byte, no
// wildcard, no longer than a host name may be.
bool isCreatableName(std::string_view component);

}  // namespace zelkor::platform
