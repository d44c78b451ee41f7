/*
 * Takes the capabilities that bypass file permissions out of the calling thread's effective set,
 * and raises them again at the end of the scope.
 */
#include "support/file_access.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zelkor::test {

namespace {

constexpr unsigned kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

bool capabilities(__user_cap_data_struct (&data)[2], bool set) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    long result = set ? syscall(SYS_capset, &header, data) : syscall(SYS_capget, &header, data);
    return result == 0;
}

}  // namespace

PermissionsBind::PermissionsBind() {
    if (geteuid() != 0) {
        valid_ = true;
        return;
    }
    // Version 3 of the interface passes its sets as two structures of 32 bits each; both overrides
    // are low bits, so only data[0] changes.
    __user_cap_data_struct data[2] = {};
    if (!capabilities(data, false)) {
        reason_ = std::string("capget: ") + std::strerror(errno);
        return;
    }
    data[0].effective &= ~kOverrides;
    if (!capabilities(data, true)) {
        reason_ = std::string("capset: ") + std::strerror(errno);
        return;
    }
    valid_ = dropped_ = true;
}

PermissionsBind::~PermissionsBind() {
    if (!dropped_) return;
    __user_cap_data_struct data[2] = {};
    if (!capabilities(data, false)) return;
    // The permitted set was left alone, which is what allows raising the bits again; capset would
    // refuse one that is not in it.
    data[0].effective |= data[0].permitted & kOverrides;
    capabilities(data, true);
}

}  // namespace zelkor::test
