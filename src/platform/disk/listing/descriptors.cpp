/*
 * Sizes the descriptor holdings of the file services and empties them on demand.
 */
#include "platform/disk/listing/descriptors.h"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>

#include "platform/disk/listing/directory_cache.h"
#include "platform/disk/listing/readahead.h"

namespace zelkor::platform {

std::size_t descriptorShare(std::size_t divisor, std::size_t most) {
    rlimit files{};
    // With a limit of 1024, a divisor of 4 gives 256; a limit below the divisor gives 0, which
    // makes the directory cache keep nothing.
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return most;
    return std::min<std::size_t>(most, static_cast<std::size_t>(files.rlim_cur) / divisor);
}

bool outOfDescriptors(int error) { return error == EMFILE || error == ENFILE; }

void giveDescriptorsBack() {
    releaseReadAhead();
    releaseKeptDirectories();
}

}  // namespace zelkor::platform
