#include "platform/disk/trash.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <unordered_map>
#include <vector>

#include "platform/base/write_all.h"
#include "platform/disk/disk.h"
#include "platform/disk/host_paths.h"
#include "platform/disk/refusals.h"

namespace zelkor::platform {

namespace {

constexpr std::string_view kInfoSuffix = ".trashinfo";
constexpr std::size_t kLongestHostName = 255;
constexpr int kDeepestTopDirectory = 4096;  // directories climbed looking for a mount's root

// A trash directory in use: its files/ and info/ held open for the run.
struct TrashCan {
    std::uint64_t mountId = 0;
    dev_t device = 0;
    int filesFd = -1;
    int infoFd = -1;
    std::string hostPath;  // of the trash directory itself
    std::string topDirectory;  // host path Path= is relative to; empty in the home trash
    std::unordered_map<std::string, std::uint32_t> nextSuffix;  // by name: where probing starts
};

struct TrashState {
    bool on = false;
    std::string homeTrash;
    std::vector<TrashCan> cans;
};

TrashState trash;

// Read by the listings on the read-ahead's thread; set only when the home trash is opened.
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

// Opens (making it, mode 0700, when missing) the directory name of parentFd: ours, no link.
int openOwnDirectory(int parentFd, const char* name) {
    if (mkdirat(parentFd, name, 0700) != 0 && errno != EEXIST) return -1;
    int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct statx sx {};
    if (fd >= 0 && (!statOf(fd, sx) || sx.stx_uid != geteuid())) {
        close(fd);
        return -1;
    }
    return fd;
}

// Fills can from the trash directory open at trashFd (which it takes), when its files/ and
// info/ are ours and lie on the mount of the file to be trashed.
bool fillCan(int trashFd, const struct statx& file, std::string topDirectory, TrashCan& can) {
    if (trashFd < 0) return false;
    struct statx sx {};
    bool usable = statOf(trashFd, sx) && sameMount(sx, file) && descriptorPath(trashFd, can.hostPath);
    can.filesFd = usable ? openOwnDirectory(trashFd, "files") : -1;
    can.infoFd = usable ? openOwnDirectory(trashFd, "info") : -1;
    close(trashFd);
    struct statx filesStat {};
    if (can.filesFd < 0 || can.infoFd < 0 || !statOf(can.filesFd, filesStat) || !sameMount(filesStat, file)) {
        closeCan(can);
        return false;
    }
    can.mountId = file.stx_mnt_id;
    can.device = deviceOf(file);
    can.topDirectory = std::move(topDirectory);
    return true;
}

// The home trash, its missing parents made on the way (mode 0700) as the Trash standard
// asks, the last step opened without following a link.
int openHomeTrash() {
    const std::string& path = trash.homeTrash;
    if (path.empty() || path[0] != '/') return -1;
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        if (mkdir(path.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST) return -1;
    }
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct statx sx {};
    if (fd >= 0 && statOf(fd, sx)) {
        homeTrashDevice.store(deviceOf(sx), std::memory_order_relaxed);
        homeTrashInode.store(sx.stx_ino, std::memory_order_relaxed);
    }
    return fd;
}

// Whether the home trash lies (or, not made yet, would lie) on the file's file system: the
// device of its nearest existing directory.
bool homeTrashOnDevice(dev_t device) {
    std::string path = trash.homeTrash;
    while (!path.empty()) {
        struct stat st {};
        if (stat(path.c_str(), &st) == 0) return st.st_dev == device;
        std::size_t slash = path.rfind('/');
        if (path == "/" || slash == std::string::npos) return false;
        path.resize(slash == 0 ? 1 : slash);
    }
    return false;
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

// $topdir/.Trash/$uid when .Trash is a sticky directory and no link, else $topdir/.Trash-$uid.
bool openTopTrash(int directoryFd, const struct statx& file, TrashCan& can) {
    int top = openTopDirectory(directoryFd);
    if (top < 0) return false;
    std::string topPath;
    bool named = descriptorPath(top, topPath);
    char uid[16];
    std::snprintf(uid, sizeof uid, "%u", static_cast<unsigned>(geteuid()));
    bool found = false;
    struct stat shared {};
    if (named && fstatat(top, ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(shared.st_mode) &&
        (shared.st_mode & S_ISVTX) != 0) {
        int sharedFd = openat(top, ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sharedFd >= 0) {
            found = fillCan(openOwnDirectory(sharedFd, uid), file, topPath, can);
            close(sharedFd);
        }
    }
    if (named && !found) {
        std::string own = std::string(".Trash-") + uid;
        found = fillCan(openOwnDirectory(top, own.c_str()), file, topPath, can);
    }
    close(top);
    return found;
}

// The trash for a file, opened once for the run per mount.
TrashCan* trashCanFor(int directoryFd, const struct statx& file) {
    for (TrashCan& can : trash.cans) {
        if (can.device == deviceOf(file) && can.mountId == file.stx_mnt_id) return &can;
    }
    TrashCan can;
    bool found = homeTrashOnDevice(deviceOf(file)) && fillCan(openHomeTrash(), file, {}, can);
    if (!found) found = openTopTrash(directoryFd, file, can);
    if (!found) return nullptr;
    trash.cans.push_back(std::move(can));
    return &trash.cans.back();
}

void forgetCan(const TrashCan* gone) {
    for (auto it = trash.cans.begin(); it != trash.cans.end(); ++it) {
        if (&*it != gone) continue;
        closeCan(*it);
        trash.cans.erase(it);
        return;
    }
}

std::string deletionDate() {
    time_t now = time(nullptr);
    tm local {};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

std::string trashInfo(const TrashCan& can, const std::string& originalPath) {
    std::string path = originalPath;
    const std::string& top = can.topDirectory;
    if (!top.empty()) {
        std::string prefix = top == "/" ? top : top + "/";
        if (path.compare(0, prefix.size(), prefix) == 0) path.erase(0, prefix.size());
    }
    return "[Trash Info]\nPath=" + percentEncoded(path) + "\nDeletionDate=" + deletionDate() + "\n";
}

// The host name cut so that it and a suffix leave room for ".trashinfo", never inside a UTF-8
// character.
std::string trashBaseName(const std::string& hostName) {
    constexpr std::size_t kRoom = kLongestHostName - kInfoSuffix.size() - 8;  // "_" and 7 digits
    if (hostName.size() <= kRoom) return hostName;
    std::size_t cut = kRoom;
    while (cut > 0 && (static_cast<unsigned char>(hostName[cut]) & 0xC0) == 0x80) --cut;
    return hostName.substr(0, cut);
}

enum class Placed { done, taken, gone, failed };

// One try under one trash name: the .trashinfo made exclusively and written, then the rename,
// which never replaces a file already in the trash. Every failure takes the .trashinfo back.
Placed placeUnder(const TrashCan& can, int directoryFd, const std::string& hostName, const std::string& name,
                  const std::string& info) {
    std::string infoName = name + std::string(kInfoSuffix);
    int fd = openat(can.infoFd, infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) return Placed::taken;
        refuseForErrno(errno);
        return Placed::failed;
    }
    bool written = writeAll(fd, info.data(), info.size());
    int writeError = errno;
    written = close(fd) == 0 && written;
    if (!written) {
        unlinkat(can.infoFd, infoName.c_str(), 0);
        refuseBecause(kAccessDenied, writeError == ENOSPC ? "trash info not written: disk full" : "trash info not written");
        return Placed::failed;
    }
    if (renameat2(directoryFd, hostName.c_str(), can.filesFd, name.c_str(), RENAME_NOREPLACE) == 0) return Placed::done;
    int error = errno;
    unlinkat(can.infoFd, infoName.c_str(), 0);
    if (error == EEXIST) return Placed::taken;
    struct stat st {};
    if (error == ENOENT && fstatat(directoryFd, hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Placed::gone;
    if (error == EXDEV) refuseBecause(kAccessDenied, "no trash on its file system");
    else refuseForErrno(error);
    return Placed::failed;
}

}  // namespace

void configureTrash(bool on, const std::string& homeTrash) {
    for (TrashCan& can : trash.cans) closeCan(can);
    trash.cans.clear();
    trash.on = on;
    trash.homeTrash = homeTrash;
    while (trash.homeTrash.size() > 1 && trash.homeTrash.back() == '/') trash.homeTrash.pop_back();
    struct stat st {};
    bool known = on && stat(trash.homeTrash.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    homeTrashDevice.store(known ? st.st_dev : 0, std::memory_order_relaxed);
    homeTrashInode.store(known ? st.st_ino : 0, std::memory_order_relaxed);
}

bool trashOn() { return trash.on; }

std::int16_t moveToTrash(int directoryFd, const std::string& hostName, const struct statx& entry,
                         std::string& trashPath) {
    std::string directoryPath;
    if (!descriptorPath(directoryFd, directoryPath)) return refuseBecause(kAccessDenied, "its host path is unknown");
    const std::string original = joinHostPath(directoryPath, hostName);
    const std::string base = trashBaseName(hostName);
    for (int attempt = 0; attempt < 2; ++attempt) {
        TrashCan* can = trashCanFor(directoryFd, entry);
        if (can == nullptr) return refuseBecause(kAccessDenied, "no trash on its file system");
        const std::string info = trashInfo(*can, original);
        std::uint32_t& next = can->nextSuffix[base];
        if (next == 0) next = 1;
        Placed placed = Placed::taken;
        std::string name;
        for (; placed == Placed::taken && next < 10000000; ++next) {
            name = next == 1 ? base : base + "_" + std::to_string(next);
            placed = placeUnder(*can, directoryFd, hostName, name, info);
        }
        if (placed == Placed::done) {
            trashPath = joinHostPath(joinHostPath(can->hostPath, "files"), name);
            return kDosOk;
        }
        if (placed == Placed::gone) return refuseForErrno(ENOENT);
        if (placed == Placed::taken) return refuseBecause(kAccessDenied, "no free name in the trash");
        // A trash directory removed during the run is looked for once more.
        struct stat st {};
        if (fstat(can->infoFd, &st) == 0 && st.st_nlink > 0 && fstat(can->filesFd, &st) == 0 && st.st_nlink > 0) {
            return kAccessDenied;
        }
        forgetCan(can);
    }
    return kAccessDenied;
}

bool isTrashDirectory(int parentFd, std::string_view name, const DirectoryIdentity& identity) {
    if (!trash.on) return false;
    std::uint64_t homeInode = homeTrashInode.load(std::memory_order_relaxed);
    if (homeInode != 0 && identity.inode == homeInode &&
        identity.device == homeTrashDevice.load(std::memory_order_relaxed)) {
        return true;
    }
    constexpr std::string_view kShared = ".Trash";
    if (name.substr(0, kShared.size()) != kShared) return false;
    std::string_view rest = name.substr(kShared.size());
    bool trashName = rest.empty() || (rest.size() > 1 && rest[0] == '-' &&
                                      rest.substr(1).find_first_not_of("0123456789") == std::string_view::npos);
    return trashName && isMountRoot(parentFd);
}

std::string percentEncoded(std::string_view path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : path) {
        auto b = static_cast<unsigned char>(c);
        bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                     b == '_' || b == '.' || b == '~' || b == '/';
        if (plain) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 0xF]);
        }
    }
    return out;
}

}  // namespace zelkor::platform
