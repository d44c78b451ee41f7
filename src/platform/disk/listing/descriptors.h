// The descriptors the file services hold on to between calls (kept directories, the
// read-ahead's directories): sized from the process's descriptor limit, and given back before
// an open of the program's fails for want of descriptors.
#pragma once

#include <cerrno>
#include <cstddef>

namespace zelkor::platform {

// The process's descriptor limit divided by divisor, at most most (most when the limit is
// unlimited or cannot be read). Read afresh on every call: a limit lowered while the program
// runs is seen at once.
std::size_t descriptorShare(std::size_t divisor, std::size_t most);

// Whether an open failed for want of descriptors, the process's or the system's.
bool outOfDescriptors(int error);

// The directory cache and the read-ahead close every descriptor they hold.
void giveDescriptorsBack();

// Runs open (a call that gives a descriptor, or -1 and errno); when it fails for want of
// descriptors, the file services give theirs back and it runs once more.
template <typename Open>
int openGivingBack(Open open) {
    int fd = open();
    if (fd >= 0 || !outOfDescriptors(errno)) return fd;
    giveDescriptorsBack();
    return open();
}

}  // namespace zelkor::platform
