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
#include <memory>

namespace zelkor::platform {

// Where a directory lives: its file system and its inode.
struct DirectoryIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const DirectoryIdentity&) const = default;
};

struct MountPoints;

struct DriveRoot {
    int fd = -1;                  // O_DIRECTORY descriptor of the host directory; -1 unmapped
    DirectoryIdentity identity;   // of the root directory itself
    std::uint64_t mountId = 0;    // the mount the root lies on
    bool mountIdKnown = false;    // the kernel told the mount id
    // The mount points in the drive, as its last scan (or its mapping) found them; shared, so
    // that a listing read ahead keeps the table it began with.
    std::shared_ptr<const MountPoints> mounts;
};

inline DirectoryIdentity identityOfStatx(const struct statx& sx) {
    return {makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino};
}

// The root of drive 1..10, or nullptr when the number is out of range or not mapped.
const DriveRoot* driveRoot(int drive);

// C when mapped, else the lowest mapped letter; 0 when no drive is mapped.
int currentDrive();

// Whether an entry (described by statx, asked with STATX_MNT_ID) lies on the drive's own file
// system and mount and is not the root of another mount: a directory or a file mounted in the
// drive is not part of it.
bool onDriveFileSystem(const DriveRoot& root, const struct statx& entry);

// The same, asked of an open descriptor of the entry (also a path-only one).
bool onDriveFileSystem(const DriveRoot& root, int fd);

}  // namespace zelkor::platform
