// Directories kept open between calls, so that a run of operations in the same directories
// (the deletion of a list: attributes, then erase, file after file, directory after
// directory) does not walk each path again.
//
// A kept directory stays valid only while the host reports that no directory on its way from
// the drive's root has been moved, removed or unmounted: each of them is watched (inotify)
// from before the directory was opened, and any report drops every kept directory. Where
// watches cannot be had (no /proc, no inotify, the watch limit reached) nothing is kept and
// every path is walked. The number kept stays well inside the process's descriptor limit.
//
// The same watches keep host paths for the event log: a kept directory's way below its drive's
// root, and the root's own host path while the root and every directory above it are watched.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/disk/drive_table.h"
#include "platform/disk/listing/directory_names.h"

namespace zelkor::platform {

struct KeptDirectory {
    int fd = -1;  // path-only; owned by the cache
    DirectoryNames* names = nullptr;
    std::uint64_t lastUse = 0;
    std::string hostPath;  // below the drive's root: the way it was opened by, the same while kept
};

// Reads what the host has reported of the directories watched, and drops everything kept (and
// every watch) when it reported anything: every lookup of a path asks first.
void noteReportedMoves();

// The kept directory for key (drive and steps, as the path spells them), or nullptr; valid only
// after noteReportedMoves.
const KeptDirectory* findKeptDirectory(const std::string& key);

// Watches every directory on the way to the one at hostPath below the drive's root, that one
// included (a directory watched already, with nothing reported since, is not asked for again);
// false when one cannot be watched, and then the directory reached must not be kept.
bool watchTheWay(const DriveRoot& root, std::string_view hostPath);

// Keeps fd (path-only, opened by hostPath below the root after every directory on its way was
// watched) under key; the cache owns it from now on. Returns the kept fd (the same one), or -1
// when nothing can be kept, in which case fd stays the caller's.
int keepDirectory(const std::string& key, int fd, DirectoryNames* names, std::string_view hostPath);

// The absolute host path of the drive's root, as the kernel names it: asked once, and then kept
// while the root and every directory above it are watched and nothing has been reported (valid
// after noteReportedMoves, as kept directories are). False when the host cannot say.
bool rootHostPath(const DriveRoot& root, std::string& path);

// The kept directory whose fd is fd leaves the cache, and fd is the caller's from now on; false
// when no kept directory has it.
bool takeKeptDirectory(int fd);

// Closes every kept directory and the watches: the program is short of descriptors.
void releaseKeptDirectories();

// Drops every kept directory and watch: the drives are mapped afresh.
void forgetKeptDirectories();

}  // namespace zelkor::platform
