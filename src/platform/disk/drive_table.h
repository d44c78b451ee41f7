// The mapped drives as the file services see them: each drive letter holds an open descriptor
// of its host directory and the identity of the file system it lies on.
//
// A drive is one file system: a directory whose device or mount differs from its drive's root
// is a mount point, and the file services neither list it nor enter it.
#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>

#include <cstdint>

namespace zelkor::platform {

// Where a directory lives: its file system and its inode.
struct DirectoryIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const DirectoryIdentity&) const = default;
};

struct DriveRoot {
    int fd = -1;                  // O_DIRECTORY descriptor of the host directory; -1 unmapped
    DirectoryIdentity identity;   // of the root directory itself
    std::uint64_t mountId = 0;    // the mount the root lies on
    bool mountIdKnown = false;    // the kernel told the mount id
};

inline DirectoryIdentity identityOfStatx(const struct statx& sx) {
    return {makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino};
}

// The root of drive 1..10, or nullptr when the number is out of range or not mapped.
const DriveRoot* driveRoot(int drive);

// C when mapped, else the lowest mapped letter; 0 when no drive is mapped.
int currentDrive();

// Whether a directory entry (described by statx) lies on the drive's own file system and is
// not the root of another mount.
bool onDriveFileSystem(const DriveRoot& root, const struct statx& entry);

}  // namespace zelkor::platform
