// The trash directories a run moves files into (for trash.cpp), found as the Trash standard
// finds them and held open.
//
// - A trash in use (a TrashCan) holds its files/ and info/ open, and remembers every directory
//   on its way by its host path and identity: the trash directory itself, its files/ and info/,
//   and a top directory's .Trash. Before each file it is looked at again by those paths, without
//   following a link; a trash renamed, made anew or replaced by a link meanwhile is let go and
//   the trash found again, so that a file goes where the trash now is.
// - Every trash directory is ours: not a link, owned by the effective user, and on the file's
//   very mount. A trash of another user, or one that cannot be made, is never used, and the
//   file stays: the refusal says why ("the trash belongs to user N", "disk full", ...).
// - The home trash serves the files of its own mount alone, and only it: a file of that file
//   system whose home trash cannot be used is not moved anywhere else.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/disk/drive_table.h"

namespace zelkor::platform {

// A directory on the way to a trash, as it was when the trash was opened.
struct HeldDirectory {
    std::string hostPath;
    DirectoryIdentity identity;
    bool sticky = false;  // a top directory's .Trash, which must keep its sticky bit
};

// A trash directory in use. Owned by the table of trash cans, one per mount; its descriptors
// close when it is let go.
struct TrashCan {
    std::uint64_t mountId = 0;
    dev_t device = 0;
    int filesFd = -1;
    int infoFd = -1;
    std::string filesPath;     // host path of files/, as opened
    std::string topDirectory;  // host path Path= is relative to; empty in the home trash
    std::vector<HeldDirectory> way;  // looked at again before each file
    std::unordered_map<std::string, std::uint32_t> nextSuffix;  // by name: where probing starts
};

// Sets the home trash (its host path, no trailing '/') and lets every trash can go.
void resetTrashCans(const std::string& homeTrash);

// The trash for a file (entry is its statx, type, inode and mount id; directoryFd its
// directory), checked against its paths first and opened anew when it changed. nullptr when
// there is none to use, with the refusal's reason set.
TrashCan* trashCanFor(int directoryFd, const struct statx& entry);

// Lets a trash can go (its directory was removed during the run).
void forgetCan(const TrashCan* can);

// The home trash as last opened, for the listings (any thread): device and inode, 0 unknown.
DirectoryIdentity homeTrashIdentity();

// Whether the directory open at fd is the root of a mount.
bool isMountRoot(int fd);

}  // namespace zelkor::platform
