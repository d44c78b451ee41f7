// Files named by host paths, for the report with host names (--long-names): a path is absolute,
// or relative to the directory the program was started from, which the machine's setup gives.
// Such a path is the user's own, outside every drive's rules: the directories on its way are
// taken as the host names them (links followed, as a shell would); only its last component is
// never followed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zelkor::platform {

// The directory relative host paths start from, held open for the run (a rename of it later
// changes nothing); empty, or a directory that cannot be opened, leaves relative paths
// without one. Replaces that of an earlier machine.
void setStartDirectory(const std::string& directory);

// Opens (path-only) the directory that holds the path's last component and gives that
// component. Codes: 0 with directoryFd the caller's to close; kPathNotFound when the path ends
// in a separator, is relative without a start directory, or a directory on its way cannot be
// opened.
std::int16_t openHostDirectoryOf(std::string_view hostPath, int& directoryFd, std::string& last);

}  // namespace zelkor::platform
