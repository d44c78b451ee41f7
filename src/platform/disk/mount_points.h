// The entries of a drive that are mount points: files and directories of another mount (bind
// mounts of files included) that lie in the drive. They are not part of the drive, so no
// listing shows them.
//
// The host's mount table is read once per scan of the drive (and when the drive is mapped), so
// that a listing knows its mount points without a stat per file. A mount made later is not in
// the table; every service that writes, wipes, changes or erases an entry checks the entry's own
// mount as well (drive_table.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk/drive_table.h"

namespace zelkor::platform {

struct MountedName {
    DirectoryIdentity parent;  // the directory that holds the entry
    std::string name;          // its host name there
};

struct MountPoints {
    std::vector<MountedName> names;  // by parent, then name

    bool anyIn(const DirectoryIdentity& parent) const;
    bool holds(const DirectoryIdentity& parent, std::string_view name) const;

    // Whether the host's mount table has stayed as it was since just before this table was read:
    // no mount or unmount anywhere in the process's view since (false also when the host gives no
    // way to tell). Only the program's thread asks; it costs one poll.
    bool tableUnchanged() const;

    std::uint64_t changesBefore = 0;  // the changes seen when it was read (mountTableChanges)
};

// The mount points below the directory open at rootFd, as the host's mount table shows them
// now; empty when the table cannot be read.
std::shared_ptr<const MountPoints> readMountPoints(int rootFd);

// The host's mount table is kept open from the first reading on, to be polled for changes, one
// descriptor for every drive; this closes it (the drives are unmapped).
void closeMountTable();

}  // namespace zelkor::platform
