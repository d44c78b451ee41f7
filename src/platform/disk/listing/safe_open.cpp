/*
 * Makes one raw openat2 call relative to a root descriptor, and sorts a failed call's errno into
 * refusals of the call itself and other failures.
 */
#include "platform/disk/listing/safe_open.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace zelkor::platform {

int openBeneathRoot(int rootFd, const char* hostPath, std::uint64_t flags) {
    // Zeroed because openat2 fails with EINVAL when mode is nonzero without a creating flag.
    open_how how{};
    how.flags = flags | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(syscall(SYS_openat2, rootFd, hostPath, &how, sizeof how));
}

// EINVAL and E2BIG are openat2's answers to flags or structure fields the kernel does not know.
bool openat2Refused(int error) { return error == ENOSYS || error == EPERM || error == EINVAL || error == E2BIG; }

}  // namespace zelkor::platform
