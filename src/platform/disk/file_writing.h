// What the services that write or change entries share: opening an entry the listing found,
// checked on its own descriptor, and the codes of the host's failures.
//
// Every entry is opened path-only and without following a link first; what the descriptor
// stands for is then asked of the host (a regular file? on the drive's own mount, not a mount
// point?). Writing and mode changes go through that descriptor (/proc/self/fd names the very
// file it holds), so that nothing put in the entry's place since can be reached.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string_view>

#include "platform/disk/disk_paths.h"

namespace zelkor::platform {

// The existing entry opened path-only, without following a link, and asked on its descriptor:
// code 0 only when it lies on the drive's own mount and is not a mount point. pathFd (closed by
// the caller) and sx describe it. kFileNotFound when it is gone, else kAccessDenied.
std::int16_t openEntryPath(const OpenedDirectory& directory, const FoundEntry& found, int& pathFd,
                           struct statx& sx);

// Opens the regular file a path-only descriptor holds (as openEntryPath found it) for writing.
std::int16_t reopenForWriting(int pathFd, const struct statx& was, int& fd);

// Sets the permission bits of what a path-only descriptor holds.
bool changeMode(int pathFd, mode_t mode);

// Creates a regular file of a name not yet there (no link followed, nothing replaced), in a
// directory of a drive or in one open at directoryFd.
std::int16_t createNew(const OpenedDirectory& directory, std::string_view name, mode_t mode, int& fd);
std::int16_t createNew(int directoryFd, std::string_view name, mode_t mode, int& fd);

// The code of a failed write, sync, cut or close: kDiskFull for a full disk or quota, else
// kWriteFault; the host's words for the error are kept as the failure's reason (failureReason).
std::int16_t writeFailureCode(int error);

}  // namespace zelkor::platform
