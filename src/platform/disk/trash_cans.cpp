#include "platform/disk/trash_cans.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/disk/disk.h"
#include "platform/disk/host_paths.h"
#include "platform/disk/refusals.h"
#include "platform/disk/trash.h"

namespace zelkor::platform {

namespace {

constexpr int kDeepestTopDirectory = 4096;  // directories climbed looking for a mount's root
constexpr std::string_view kNoTrash = "no trash on its file system";

struct CanTable {
    std::string homeTrash;
    std::vector<TrashCan> cans;
};

CanTable table;

// Read by the listings on the read-ahead's thread; set when the home trash is configured or opened.
std::atomic<std::uint64_t> homeTrashDevice{0};
std::atomic<std::uint64_t> homeTrashInode{0};

void closeCan(TrashCan& can) {
    if (can.filesFd >= 0) close(can.filesFd);
    if (can.infoFd >= 0) close(can.infoFd);
    can.filesFd = can.infoFd = -1;
}

bool statOf(int fd, struct statx& sx) {
    return statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_MODE | STATX_UID | STATX_INO | STATX_MNT_ID, &sx) == 0;
}

dev_t deviceOf(const struct statx& sx) { return makedev(sx.stx_dev_major, sx.stx_dev_minor); }

bool sameMount(const struct statx& a, const struct statx& b) {
    if (deviceOf(a) != deviceOf(b)) return false;
    bool known = (a.stx_mask & STATX_MNT_ID) != 0 && (b.stx_mask & STATX_MNT_ID) != 0;
    return !known || a.stx_mnt_id == b.stx_mnt_id;
}

void rememberHomeTrash(DirectoryIdentity identity) {
    homeTrashDevice.store(identity.device, std::memory_order_relaxed);
    homeTrashInode.store(identity.inode, std::memory_order_relaxed);
}

std::string ownerReason(uid_t owner) {
    std::string user = std::to_string(owner);
    passwd entry {};
    passwd* found = nullptr;
    char buffer[1024];
    if (getpwuid_r(owner, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
        user = std::string(found->pw_name) + " (uid " + user + ")";
    }
    return "the trash belongs to user " + user;
}

// Makes the trash directory name of parentFd (mode 0700) unless it is there; false with the
// reason when it could not be made.
bool makeTrashDirectory(int parentFd, const char* name, std::string& why) {
    int injected = atTrashStep(TrashStep::makeDirectory);
    int error = injected;
    if (injected == 0 && mkdirat(parentFd, name, 0700) != 0) error = errno;
    if (error == 0 || error == EEXIST) return true;
    why = error == ENOSPC || error == EDQUOT ? "disk full" : std::strerror(error);
    return false;
}

// Opens (making it when missing) the trash directory name of parentFd, never through a link;
// -1 with the reason.
int openTrashDirectory(int parentFd, const char* name, std::string& why) {
    if (!makeTrashDirectory(parentFd, name, why)) return -1;
    int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) return fd;
    int error = errno;
    why = std::strerror(error);
    struct stat st {};
    if ((error == ELOOP || error == ENOTDIR) && fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        why = S_ISLNK(st.st_mode) ? "the trash is a link" : "the trash is not a directory";
    }
    return -1;
}

// Whether the trash directory of that statx is the effective user's; when not, the reason says
// whose it is.
bool ours(const struct statx& sx, std::string& why) {
    if (sx.stx_uid == geteuid()) return true;
    why = ownerReason(sx.stx_uid);
    return false;
}

// The same as openTrashDirectory, for a directory that must be ours and on the file's mount.
int openOwnDirectory(int parentFd, const char* name, const struct statx& file, std::string& why) {
    int fd = openTrashDirectory(parentFd, name, why);
    struct statx sx {};
    if (fd < 0) return -1;
    if (!statOf(fd, sx) || !sameMount(sx, file) || !ours(sx, why)) {
        if (why.empty()) why = kNoTrash;
        close(fd);
        return -1;
    }
    return fd;
}

HeldDirectory heldAt(std::string path, const struct statx& sx, bool sticky = false) {
    return {std::move(path), identityOfStatx(sx), sticky};
}

// Fills can from the trash directory open at trashFd (which it takes and has checked), known
// by path: its files/ and info/ opened, ours and on the file's mount, and the way to them held.
bool fillCan(int trashFd, const std::string& path, const struct statx& file, std::string topDirectory,
             TrashCan& can, std::string& why) {
    struct statx trashStat {}, filesStat {}, infoStat {};
    bool usable = statOf(trashFd, trashStat);
    can.filesFd = usable ? openOwnDirectory(trashFd, "files", file, why) : -1;
    can.infoFd = can.filesFd >= 0 ? openOwnDirectory(trashFd, "info", file, why) : -1;
    close(trashFd);
    if (can.infoFd < 0 || !statOf(can.filesFd, filesStat) || !statOf(can.infoFd, infoStat)) {
        closeCan(can);
        if (why.empty()) why = kNoTrash;
        return false;
    }
    can.way.push_back(heldAt(path, trashStat));
    can.filesPath = joinHostPath(path, "files");
    can.way.push_back(heldAt(can.filesPath, filesStat));
    can.way.push_back(heldAt(joinHostPath(path, "info"), infoStat));
    can.mountId = file.stx_mnt_id;
    can.device = deviceOf(file);
    can.topDirectory = std::move(topDirectory);
    return true;
}

// Whether the home trash lies (or, not made yet, would lie) on the file's file system: the
// device of the trash itself, not followed if a link, or else of its nearest existing parent.
bool homeTrashOnDevice(dev_t device) {
    struct stat st {};
    if (lstat(table.homeTrash.c_str(), &st) == 0) return st.st_dev == device;
    std::string path = table.homeTrash;
    while (!path.empty()) {
        if (stat(path.c_str(), &st) == 0) return st.st_dev == device;
        std::size_t slash = path.rfind('/');
        if (path == "/" || slash == std::string::npos) return false;
        path.resize(slash == 0 ? 1 : slash);
    }
    return false;
}

enum class HomeTrash { used, otherMount, refused };

// The home trash, its missing parents made on the way (mode 0700) as the Trash standard asks.
// otherMount when it lies on another mount of the file's device (a bind mount).
HomeTrash openHomeTrash(const struct statx& file, TrashCan& can, std::string& why) {
    const std::string& path = table.homeTrash;
    if (path.empty() || path[0] != '/') return HomeTrash::refused;
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        if (!makeTrashDirectory(AT_FDCWD, path.substr(0, slash).c_str(), why)) return HomeTrash::refused;
    }
    int fd = openTrashDirectory(AT_FDCWD, path.c_str(), why);
    struct statx sx {};
    if (fd < 0 || !statOf(fd, sx)) {
        if (fd >= 0) close(fd);
        return HomeTrash::refused;
    }
    rememberHomeTrash(identityOfStatx(sx));
    if (!sameMount(sx, file)) {
        close(fd);
        return HomeTrash::otherMount;
    }
    if (!ours(sx, why)) {
        close(fd);
        return HomeTrash::refused;
    }
    return fillCan(fd, path, file, {}, can, why) ? HomeTrash::used : HomeTrash::refused;
}

// The root of the mount the directory open at fd lies on, climbed to by "..", or -1.
int openTopDirectory(int fd) {
    int at = openat(fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (int depth = 0; at >= 0 && depth < kDeepestTopDirectory; ++depth) {
        if (isMountRoot(at)) return at;
        int parent = openat(at, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        close(at);
        at = parent;
    }
    if (at >= 0) close(at);
    return -1;
}

// $topdir/.Trash/$uid when .Trash is a sticky directory and no link (as opened, not as named a
// moment before), else $topdir/.Trash-$uid.
bool openTopTrash(int directoryFd, const struct statx& file, TrashCan& can, std::string& why) {
    int top = openTopDirectory(directoryFd);
    if (top < 0) return false;
    std::string topPath;
    bool named = descriptorPath(top, topPath);
    const std::string uid = std::to_string(geteuid());
    bool found = false;
    atTrashStep(TrashStep::openSharedTrash);
    int sharedFd = named ? openat(top, ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
    struct statx shared {};
    if (sharedFd >= 0 && statOf(sharedFd, shared) && (shared.stx_mode & S_ISVTX) != 0 && sameMount(shared, file)) {
        const std::string sharedPath = joinHostPath(topPath, ".Trash");
        int trashFd = openOwnDirectory(sharedFd, uid.c_str(), file, why);
        found = trashFd >= 0 && fillCan(trashFd, joinHostPath(sharedPath, uid), file, topPath, can, why);
        if (found) can.way.insert(can.way.begin(), heldAt(sharedPath, shared, true));
    }
    if (sharedFd >= 0) close(sharedFd);
    if (named && !found) {
        const std::string own = ".Trash-" + uid;
        why.clear();
        int trashFd = openOwnDirectory(top, own.c_str(), file, why);
        found = trashFd >= 0 && fillCan(trashFd, joinHostPath(topPath, own), file, topPath, can, why);
    }
    close(top);
    return found;
}

// Whether every directory on the way to the trash is still the one opened, by its path and
// without following a link.
bool stillInPlace(const TrashCan& can) {
    for (const HeldDirectory& held : can.way) {
        struct stat st {};
        if (lstat(held.hostPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            DirectoryIdentity{st.st_dev, st.st_ino} != held.identity || (held.sticky && (st.st_mode & S_ISVTX) == 0)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool isMountRoot(int fd) {
    struct statx sx {};
    if (!statOf(fd, sx)) return false;
    if ((sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    // Kernels that do not tell: the parent lies on another mount, or is the directory itself.
    int parent = openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct statx up {};
    bool root = parent < 0 || !statOf(parent, up) || !sameMount(sx, up) || (up.stx_ino == sx.stx_ino);
    if (parent >= 0) close(parent);
    return root;
}

void resetTrashCans(const std::string& homeTrash) {
    for (TrashCan& can : table.cans) closeCan(can);
    table.cans.clear();
    table.homeTrash = homeTrash;
    struct stat st {};
    bool known = !homeTrash.empty() && stat(homeTrash.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    rememberHomeTrash(known ? DirectoryIdentity{st.st_dev, st.st_ino} : DirectoryIdentity{});
}

TrashCan* trashCanFor(int directoryFd, const struct statx& file) {
    for (TrashCan& can : table.cans) {
        if (can.device != deviceOf(file) || can.mountId != file.stx_mnt_id) continue;
        if (stillInPlace(can)) return &can;
        forgetCan(&can);
        break;
    }
    TrashCan can;
    std::string why;
    bool found = false;
    HomeTrash home = homeTrashOnDevice(deviceOf(file)) ? openHomeTrash(file, can, why) : HomeTrash::otherMount;
    if (home == HomeTrash::used) found = true;
    if (home == HomeTrash::otherMount) found = openTopTrash(directoryFd, file, can, why);
    if (!found) {
        refuseBecause(kAccessDenied, why.empty() ? kNoTrash : why);
        return nullptr;
    }
    table.cans.push_back(std::move(can));
    return &table.cans.back();
}

void forgetCan(const TrashCan* gone) {
    for (auto it = table.cans.begin(); it != table.cans.end(); ++it) {
        if (&*it != gone) continue;
        closeCan(*it);
        table.cans.erase(it);
        return;
    }
}

DirectoryIdentity homeTrashIdentity() {
    return {static_cast<dev_t>(homeTrashDevice.load(std::memory_order_relaxed)),
            static_cast<ino_t>(homeTrashInode.load(std::memory_order_relaxed))};
}

}  // namespace zelkor::platform
