// What the record files and the text files share: opening the file a path names for writing,
// and writing all of a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zelkor::platform {

enum class ExistingFile : std::uint8_t {
    kept,     // opened as it is (the secure wipe rewrites it in place)
    emptied,  // cut to length 0
};

// Opens the regular file path names for writing, without following a link; a name whose last
// component names nothing yet is created, with that component as typed. The name of a
// directory or of anything but a regular file is refused (kAccessDenied), and so are a
// read-only file and, when single is set, a file with other hard links. Gives the fd.
std::int16_t openForWriting(std::string_view path, ExistingFile existing, bool single, int& fd);

}  // namespace zelkor::platform
