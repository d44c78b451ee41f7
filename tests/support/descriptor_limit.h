// The process's descriptor limit lowered for the time of a test, to run the program short of
// descriptors.
#pragma once

#include <sys/resource.h>

namespace zelkor::test {

// The sanitizers check memory through a pipe of their own before they trust it (the type check
// of an object made with a vtable), so with every descriptor taken they report faults that are
// none: a test that takes them all skips under the sanitizers.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizersNeedDescriptors = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
constexpr bool kSanitizersNeedDescriptors = true;
#else
constexpr bool kSanitizersNeedDescriptors = false;
#endif
#else
constexpr bool kSanitizersNeedDescriptors = false;
#endif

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
