// The small drive the file-service fuzz targets work on, made in a scratch directory:
//
//   top/drive     drive C: files of every naming case, subdirectories, a FIFO, and symbolic
//                 links to the outside (relative and absolute), up out of the drive, to itself
//                 and to nothing;
//   top/drive/SUB drive D as well: a drive inside a drive;
//   top/outside   never mapped: files that no path may name, some with the drive's names.
//
// Whatever a target does, nothing outside top/drive may change; a target rebuilds the drive
// after an operation changed it, so that every operation starts from the same drive.
#pragma once

#include <string>

#include "support/host_tree.h"

namespace zelkor::fuzz {

struct FixtureDrive {
    std::string top;
    std::string drive;
    std::string outside;
};

// Makes the scratch directory and both trees, and sets up a fresh machine with C and D mapped.
FixtureDrive makeFixtureDrive(const char* purpose);

// Puts back what differs between the tree as made and as it is now (both read with
// readHostTree of top), and maps the drives afresh (the file services forget every name
// they gave). Directories keep their identities.
void repairFixtureDrive(const FixtureDrive& fixture, const HostTree& made, const HostTree& now);

// Directories moved behind the program's back, the way a user in another terminal might:
// out of the drive with a link to them left in their place, out of the drive with a new
// directory of the same name made there, or renamed within the drive. Scenarios are taken
// modulo their number; each leaves drive D's directory where it is.
void moveBehindTheProgramsBack(const FixtureDrive& fixture, int scenario);

// Makes both trees afresh (after directories were moved) and maps the drives afresh.
void rebuildFixtureDrive(const FixtureDrive& fixture);

// Relative to top/drive: drive D's directory.
inline constexpr const char* kNestedDrive = "SUB";

}  // namespace zelkor::fuzz
