// Writing a whole buffer to a descriptor, as the terminal, its signal handlers and the disk
// services all need: a short write or an interrupted one goes on where it stopped.
#pragma once

#include <cerrno>
#include <cstddef>

namespace zelkor::platform {

// Writes count bytes to fd through write (called as write(fd, bytes, count), answering as the
// host's write does). False when a write was refused; errno says why (EIO for a write that
// took nothing).
template <typename Write>
bool writeAllBy(Write&& write, int fd, const void* bytes, std::size_t count) {
    const auto* at = static_cast<const char*>(bytes);
    while (count > 0) {
        auto written = write(fd, at, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        at += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

// Through the host's write. Safe in a signal handler: only write() is called.
bool writeAll(int fd, const void* bytes, std::size_t count);

}  // namespace zelkor::platform
