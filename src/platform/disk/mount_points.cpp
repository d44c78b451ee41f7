#include "platform/disk/mount_points.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <tuple>

#include "platform/disk/host_paths.h"

namespace zelkor::platform {

namespace {

auto keyOf(const DirectoryIdentity& parent) { return std::make_tuple(parent.device, parent.inode); }

bool before(const MountedName& a, const MountedName& b) {
    return std::make_tuple(a.parent.device, a.parent.inode, std::string_view(a.name)) <
           std::make_tuple(b.parent.device, b.parent.inode, std::string_view(b.name));
}

// The mount table writes a space, a tab, a line feed and a backslash in a path as \ and three
// octal digits.
std::string unescaped(const std::string& field) {
    std::string path;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char* d = field.data() + i + 1;
            if (d[0] >= '0' && d[0] <= '3' && d[1] >= '0' && d[1] <= '7' && d[2] >= '0' && d[2] <= '7') {
                path += static_cast<char>((d[0] - '0') * 64 + (d[1] - '0') * 8 + (d[2] - '0'));
                i += 3;
                continue;
            }
        }
        path += field[i];
    }
    return path;
}

}  // namespace

namespace {

int tableFd = -1;                // the host's mount table, kept open to be polled
std::uint64_t changesSeen = 0;   // the changes the polls have told, one or more each
constexpr std::uint64_t kUntold = UINT64_MAX;

// The host marks an open mount table with an exceptional condition once any mount or unmount
// happened after it was opened or after the last poll that saw the mark. Returns the changes
// seen so far; kUntold when the table cannot be polled.
std::uint64_t mountTableChanges() {
    if (tableFd < 0) return kUntold;
    pollfd watch{tableFd, POLLPRI, 0};
    int marked = poll(&watch, 1, 0);
    if (marked < 0) return kUntold;
    if (marked > 0) ++changesSeen;
    return changesSeen;
}

}  // namespace

bool MountPoints::tableUnchanged() const {
    return changesBefore != kUntold && mountTableChanges() == changesBefore;
}

void closeMountTable() {
    if (tableFd >= 0) close(tableFd);
    tableFd = -1;
}

bool MountPoints::anyIn(const DirectoryIdentity& parent) const {
    auto it = std::lower_bound(names.begin(), names.end(), parent,
                               [](const MountedName& m, const DirectoryIdentity& p) { return keyOf(m.parent) < keyOf(p); });
    return it != names.end() && it->parent == parent;
}

bool MountPoints::holds(const DirectoryIdentity& parent, std::string_view name) const {
    MountedName probe{parent, std::string(name)};
    auto it = std::lower_bound(names.begin(), names.end(), probe, before);
    return it != names.end() && it->parent == parent && it->name == name;
}

std::shared_ptr<const MountPoints> readMountPoints(int rootFd) {
    auto points = std::make_shared<MountPoints>();
    if (tableFd < 0) tableFd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    points->changesBefore = mountTableChanges();  // a change before the reading below is in it
    // The mount table names mount points by host path: a root with none (removed) holds none.
    std::string root;
    if (!descriptorPath(rootFd, root)) return points;
    const std::string below = root == "/" ? root : root + "/";
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    while (std::getline(table, line)) {
        // mount id, parent id, device, root of the mount, mount point, ...
        std::istringstream fields(line);
        std::string id, parent, device, mountRoot, point;
        if (!(fields >> id >> parent >> device >> mountRoot >> point)) continue;
        point = unescaped(point);
        if (point.size() <= below.size() || point.compare(0, below.size(), below) != 0) continue;
        std::string inside = point.substr(below.size());
        std::size_t cut = inside.rfind('/');
        std::string directory = cut == std::string::npos ? std::string() : inside.substr(0, cut);
        std::string name = cut == std::string::npos ? inside : inside.substr(cut + 1);
        struct statx sx {};
        int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (directory.empty() ? AT_EMPTY_PATH : 0);
        if (name.empty() || statx(rootFd, directory.c_str(), flags, STATX_INO, &sx) != 0) continue;
        points->names.push_back({identityOfStatx(sx), name});
    }
    std::sort(points->names.begin(), points->names.end(), before);
    points->names.erase(std::unique(points->names.begin(), points->names.end(),
                                    [](const MountedName& a, const MountedName& b) {
                                        return a.parent == b.parent && a.name == b.name;
                                    }),
                        points->names.end());
    return points;
}

}  // namespace zelkor::platform
