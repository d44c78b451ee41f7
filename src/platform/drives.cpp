/*
 * Maps drive letters A to J to host directories and answers from that table whether a drive exists
 * and how much space it has free.
 */
#include "platform/drives.h"

#include <dirent.h>
#include <sys/statvfs.h>

#include <climits>

namespace zelkor::platform {

namespace {
// Indexed by drive number, 1 for A to 10 for J; an empty string means unmapped.
std::string mapped[11];

int driveNumber(std::string_view letterColon) {
    if (letterColon.size() != 2 || letterColon[1] != ':') return 0;
    char c = letterColon[0];
    if (c >= 'a' && c <= 'j') return c - 'a' + 1;
    if (c >= 'A' && c <= 'J') return c - 'A' + 1;
    return 0;
}
}  // namespace

void unmapAllDrives() {
    for (auto& dir : mapped) dir.clear();
}

bool mapDrive(int drive, const std::string& hostDirectory, std::string& error) {
    if (drive < 1 || drive > 10) {
        error = "drive letters run from A to J";
        return false;
    }
    mapped[drive] = hostDirectory;
    return true;
}

bool driveExists(std::string_view letterColon) {
    int d = driveNumber(letterColon);
    return d != 0 && !mapped[d].empty();
}

std::int32_t freeBytes(int drive) {
    if (drive < 1 || drive > 10 || mapped[drive].empty()) return -1;
    // statvfs also succeeds on a plain file, so opening the path first limits the answer to
    // readable directories.
    DIR* dir = opendir(mapped[drive].c_str());
    if (dir == nullptr) return -1;
    closedir(dir);
    struct statvfs fs {};
    if (statvfs(mapped[drive].c_str(), &fs) != 0) return -1;
    unsigned long long bytes = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
    // Capped to fit the result: 3 GiB free reports 2147483647.
    return bytes > INT_MAX ? INT_MAX : static_cast<std::int32_t>(bytes);
}

}  // namespace zelkor::platform
