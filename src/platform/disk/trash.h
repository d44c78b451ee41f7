// The freedesktop.org trash for --trash, as the Trash standard 1.0 lays it out.
//
// - Which trash: the home trash ($XDG_DATA_HOME/Trash) for a file on its file system; otherwise
//   the top directory of the file's own file system: $topdir/.Trash/$uid when .Trash is a
//   directory, not a link, with the sticky bit, else $topdir/.Trash-$uid (made with mode 0700).
//   A trash directory must be ours (owned by the effective user, not a link) and on the file's
//   very mount, or it is not used; it is looked at again before each file (trash_cans.h).
// - The move: the .trashinfo is made first, exclusively, under a name the trash does not hold
//   yet (a taken name gets "_2", "_3", ... at its end; a name too long for that is shortened
//   before its extension, never inside a UTF-8 character); then the file goes over with one
//   rename from the directory the path walk verified, which never replaces anything. What
//   arrived is then checked to be the very file checked before (type and identity): anything
//   else, a directory swapped in between the two, is moved back and the file is refused.
//   Nothing is ever copied: where no trash lies on the file's mount the file stays.
// - trashPath names where the file lies once moved, as the host names its files/ then.
// - Path= is the absolute host path in the home trash, and relative to the top directory in a
//   top directory trash, percent-encoded byte for byte.
// - The trash directories are never listed on a drive (listing/directory_listing.h): the home
//   trash by its identity, a .Trash or .Trash-N only at the top of a file system.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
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

// The name a host name has in the trash before a suffix for a taken name: the name itself, or
// when too long to leave room for the suffix and ".trashinfo", its front cut between two
// characters and its extension kept.
std::string trashBaseName(const std::string& hostName);

// Tests only: the steps of a move at which a test may change the disk between two host calls
// that cannot be made one, or fail a step's host call with an error of its choosing.
enum class TrashStep : std::uint8_t {
    openSharedTrash,  // a top directory's .Trash is about to be opened
    makeDirectory,    // a trash directory is about to be made: an errno returned fails the mkdir
    move,             // the checked file is about to be renamed into files/
};
// The hook answers 0 to let the step go on. An empty hook (the default) lets every step go on.
void setTrashStepHook(std::function<int(TrashStep)> hook);
int atTrashStep(TrashStep step);  // for the trash's own steps: the hook's answer

// Percent-encodes every byte of a path but the unreserved ones and '/', as .trashinfo wants.
std::string percentEncoded(std::string_view path);

}  // namespace zelkor::platform
