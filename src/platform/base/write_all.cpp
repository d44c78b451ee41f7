/*
 * Passes the host's write to the shared retry loop, which handles short and interrupted writes.
 */
#include "platform/base/write_all.h"

#include <unistd.h>

namespace zelkor::platform {

bool writeAll(int fd, const void* bytes, std::size_t count) {
    return writeAllBy([](int to, const void* from, std::size_t n) { return ::write(to, from, n); }, fd, bytes, count);
}

}  // namespace zelkor::platform
