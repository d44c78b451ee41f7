// The process's descriptor limit lowered for the time of a test, to run the program short of
// descriptors.
#pragma once

#include <sys/resource.h>

namespace zelkor::test {

// The limit at which exactly descriptors numbers below it are free.
rlim_t limitWithSpare(int descriptors);

// Lowers the soft limit (the highest descriptor number the process may open, plus one), and
// puts the old limit back at the end of its scope. Descriptors open above it stay usable.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t limit);
    ~DescriptorLimit();
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

private:
    rlimit saved_{};
};

}  // namespace zelkor::test
