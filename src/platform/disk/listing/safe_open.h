// The one open of a directory by its host path below a drive's root (the quick way of a path
// the subdirectory tables know, and the read-ahead's): a single openat2 that the kernel keeps
// - beneath the root: no step climbs above it;
// - away from symbolic links, /proc's magic links included: a directory moved out of the drive
//   and linked back in its place still has the identity the tables hold, so nothing after the
//   open could tell it from the directory itself;
// - on the root's mount: no step enters another file system.
#pragma once

#include <cstdint>

namespace zelkor::platform {

// flags: the open's own (O_PATH or O_RDONLY; O_DIRECTORY and O_CLOEXEC are added). A descriptor,
// or -1 and errno; see openat2Refused for the errors of a host that refuses openat2 itself.
int openBeneathRoot(int rootFd, const char* hostPath, std::uint64_t flags);

// Whether an open's error says that the host has no openat2 for us (an older kernel, a sandbox
// that forbids it), so that every path must be walked one no-follow open at a time.
bool openat2Refused(int error);

}  // namespace zelkor::platform
