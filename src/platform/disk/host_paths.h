// The host's own names for the directories the disk services hold open: the event log names
// every file by its absolute host path, and the trash records where a file came from.
#pragma once

#include <string>
#include <string_view>

namespace zelkor::platform {

// The name under /proc by which the host reaches what a descriptor holds: opened, it opens the
// very file the descriptor holds, whatever has become of its name since; read as a link, it
// gives the host path.
struct DescriptorName {
    char text[32];
    explicit DescriptorName(int fd);
};

// The absolute host path of the directory open at fd, as the kernel names it now (so a
// directory renamed since it was opened is named where it is). False when the host cannot say.
bool descriptorPath(int fd, std::string& path);

// The host path hostPathOf (disk.h) gives for path, from the lookup of it already made: the
// directory it opened (none when it could not be reached), the path's last component, and the
// entry that component names (null when it names none). An entry or a directory on the way
// that is gone is named as the scan found it: its directories' and its own host names. False
// when the directory could not be reached. A directory removed while the deletion held it (whose
// files are gone with it) is named where it was, and counts as reached: only hostPathOf asks the
// host whether it is still there.
struct OpenedDirectory;
struct FoundEntry;
bool hostPathIn(std::string_view path, const OpenedDirectory& directory, std::string_view last,
                const FoundEntry* found, std::string& hostPath);

// directory + "/" + name, with no doubled separator after the root "/".
std::string joinHostPath(std::string_view directory, std::string_view name);

}  // namespace zelkor::platform
