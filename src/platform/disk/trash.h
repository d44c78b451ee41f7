// The freedesktop.org trash for --trash, as the Trash standard 1.0 lays it out.
//
// - Which trash: the home trash ($XDG_DATA_HOME/Trash) for a file on its file system; otherwise
//   the top directory of the file's own file system: $topdir/.Trash/$uid when .Trash is a
//   directory, not a link, with the sticky bit, else $topdir/.Trash-$uid (made with mode 0700).
//   A trash directory must be ours (owned by the user, not a link) and on the file's very
//   mount, or it is not used.
// - The move: the .trashinfo is made first, exclusively, under a name the trash does not hold
//   yet (a taken name gets "_2", "_3", ... at its end); then the file goes over
//   with one rename from the directory the path walk verified, which never replaces anything.
//   Nothing is ever copied: where no trash lies on the file's mount the file stays.
// - Path= is the absolute host path in the home trash, and relative to the top directory in a
//   top directory trash, percent-encoded byte for byte.
// - The trash directories are never listed on a drive (listing/directory_listing.h).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/disk/drive_table.h"

namespace zelkor::platform {

// Turns the trash on or off; homeTrash is the home trash's directory (created with its parents,
// mode 0700, when first needed). Forgets the trash directories of an earlier machine.
void configureTrash(bool on, const std::string& homeTrash);
bool trashOn();

// For trashFile: moves the entry hostName of the directory open at directoryFd into the trash of
// its file system. entry is the entry's statx (type, inode, mount id), already checked to lie on
// the drive. Codes: 0 with trashPath set; kFileNotFound when it went meanwhile; kAccessDenied
// with the reason (refusals.h).
std::int16_t moveToTrash(int directoryFd, const std::string& hostName, const struct statx& entry,
                         std::string& trashPath);

// For the listings, which may run on the read-ahead's thread: whether the subdirectory name of
// the directory open at parentFd, of that identity, is a trash directory (the home trash, or a
// .Trash or .Trash-N at the top of a file system). Always false without --trash.
bool isTrashDirectory(int parentFd, std::string_view name, const DirectoryIdentity& identity);

// Percent-encodes every byte of a path but the unreserved ones and '/', as .trashinfo wants.
std::string percentEncoded(std::string_view path);

}  // namespace zelkor::platform
