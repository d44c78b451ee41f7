/*
 * Probes descriptors from 0 up to find a limit that leaves a chosen number free, and holds the
 * process to a limit for one scope.
 */
#include "support/descriptor_limit.h"

#include <fcntl.h>

#include <cstdlib>

namespace zelkor::test {

rlim_t limitWithSpare(int descriptors) {
    int number = 0;
    for (int free = 0;; ++number) {
        if (fcntl(number, F_GETFD) != -1) continue;
        // With 0 to 4 open and 2 wanted, 5 and 6 are counted and 7 becomes the limit.
        if (free++ == descriptors) break;
    }
    return static_cast<rlim_t>(number);
}

DescriptorLimit::DescriptorLimit(rlim_t limit) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = limit;
    if (setrlimit(RLIMIT_NOFILE, &lowered) != 0) std::abort();
}

DescriptorLimit::~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }

}  // namespace zelkor::test
