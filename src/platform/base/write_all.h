// Writing a whole buffer to a descriptor, as the terminal, its signal handlers and the disk
// services all need: a short write or an interrupted one goes on where it stopped.
#pragma once

#include <cstddef>

namespace zelkor::platform {

// Writes count bytes to fd. False when the host refused a write; errno says why (EIO for a
// write that took nothing). Safe in a signal handler: only write() is called.
bool writeAll(int fd, const void* bytes, std::size_t count);

}  // namespace zelkor::platform
