#include "platform/disk/trash.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/base/utf8.h"
#include "platform/base/write_all.h"
#include "platform/disk/disk.h"
#include "platform/disk/host_paths.h"
#include "platform/disk/refusals.h"
#include "platform/disk/trash_cans.h"

namespace zelkor::platform {

namespace {

constexpr std::string_view kInfoSuffix = ".trashinfo";
constexpr std::size_t kLongestHostName = 255;
constexpr std::size_t kLongestKeptExtension = 32;  // with its dot; a longer one is no extension

struct TrashState {
    bool on = false;
    std::function<int(TrashStep)> stepHook;
};

TrashState trash;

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

// The length of the longest front of text, no longer than limit, that ends between two
// characters (a byte that is no part of a valid character counts as one).
std::size_t frontWithin(std::string_view text, std::size_t limit) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::size_t end = 0;
    while (end < text.size()) {
        std::size_t length = readUtf8(bytes + end, text.size() - end).length;
        if (end + length > limit) break;
        end += length;
    }
    return end;
}

// Whether what lies in the trash is the entry checked before the move: its type and identity.
bool sameEntry(const struct statx& moved, const struct statx& entry) {
    bool mountsKnown = (moved.stx_mask & STATX_MNT_ID) != 0 && (entry.stx_mask & STATX_MNT_ID) != 0;
    return (moved.stx_mode & S_IFMT) == (entry.stx_mode & S_IFMT) && moved.stx_ino == entry.stx_ino &&
           moved.stx_dev_major == entry.stx_dev_major && moved.stx_dev_minor == entry.stx_dev_minor &&
           (!mountsKnown || moved.stx_mnt_id == entry.stx_mnt_id);
}

enum class Placed { done, taken, gone, failed, refused };

// After the rename: anything but the checked entry under the trash name took the entry's place
// between the check and the move (a directory swapped in). It goes back where it came from and
// the file is refused; only what cannot go back keeps its .trashinfo, so that the trash tools
// can still restore it.
Placed checkArrival(const TrashCan& can, int directoryFd, const std::string& hostName, const std::string& name,
                    const std::string& infoName, const struct statx& entry) {
    struct statx moved {};
    bool there = statx(can.filesFd, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO | STATX_MNT_ID, &moved) == 0;
    if (there && sameEntry(moved, entry)) return Placed::done;
    if (there && renameat2(can.filesFd, name.c_str(), directoryFd, hostName.c_str(), RENAME_NOREPLACE) != 0) {
        refuseBecause(kAccessDenied, "replaced during the move, and not put back from the trash: " +
                                         std::string(std::strerror(errno)));
        return Placed::refused;
    }
    unlinkat(can.infoFd, infoName.c_str(), 0);
    refuseBecause(kAccessDenied, there && S_ISDIR(moved.stx_mode) ? "replaced by a directory during the move"
                                                                   : "replaced during the move");
    return Placed::refused;
}

// One try under one trash name: the .trashinfo made exclusively and written, then the rename,
// which never replaces a file already in the trash, and the check of what arrived. Every
// failure takes the .trashinfo back.
Placed placeUnder(const TrashCan& can, int directoryFd, const std::string& hostName, const struct statx& entry,
                  const std::string& name, const std::string& info) {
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
    atTrashStep(TrashStep::move);
    if (renameat2(directoryFd, hostName.c_str(), can.filesFd, name.c_str(), RENAME_NOREPLACE) == 0) {
        return checkArrival(can, directoryFd, hostName, name, infoName, entry);
    }
    int error = errno;
    unlinkat(can.infoFd, infoName.c_str(), 0);
    if (error == EEXIST) return Placed::taken;
    struct stat st {};
    if (error == ENOENT && fstatat(directoryFd, hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Placed::gone;
    if (error == EXDEV) refuseBecause(kAccessDenied, "no trash on its file system");
    else refuseForErrno(error);
    return Placed::failed;
}

// Where a file moved under name lies: in files/ as the host names it now.
std::string placeOf(const TrashCan& can, const std::string& name) {
    std::string filesPath;
    return joinHostPath(descriptorPath(can.filesFd, filesPath) ? filesPath : can.filesPath, name);
}

}  // namespace

void configureTrash(bool on, const std::string& homeTrash) {
    trash.on = on;
    std::string home = homeTrash;
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    resetTrashCans(on ? home : std::string());
}

bool trashOn() { return trash.on; }

void setTrashStepHook(std::function<int(TrashStep)> hook) { trash.stepHook = std::move(hook); }

int atTrashStep(TrashStep step) { return trash.stepHook ? trash.stepHook(step) : 0; }

std::string trashBaseName(const std::string& hostName) {
    constexpr std::size_t kRoom = kLongestHostName - kInfoSuffix.size() - 8;  // "_" and 7 digits
    if (hostName.size() <= kRoom) return hostName;
    std::string_view name = hostName;
    std::size_t dot = name.rfind('.');
    bool kept = dot != std::string_view::npos && dot > 0 && name.size() - dot <= kLongestKeptExtension;
    std::string_view extension = kept ? name.substr(dot) : std::string_view();
    std::string_view stem = name.substr(0, name.size() - extension.size());
    return std::string(stem.substr(0, frontWithin(stem, kRoom - extension.size()))) + std::string(extension);
}

std::int16_t moveToTrash(int directoryFd, const std::string& hostName, const struct statx& entry,
                         std::string& trashPath) {
    std::string directoryPath;
    if (!descriptorPath(directoryFd, directoryPath)) return refuseBecause(kAccessDenied, "its host path is unknown");
    const std::string original = joinHostPath(directoryPath, hostName);
    const std::string base = trashBaseName(hostName);
    for (int attempt = 0; attempt < 2; ++attempt) {
        TrashCan* can = trashCanFor(directoryFd, entry);
        if (can == nullptr) return kAccessDenied;
        const std::string info = trashInfo(*can, original);
        std::uint32_t& next = can->nextSuffix[base];
        if (next == 0) next = 1;
        Placed placed = Placed::taken;
        std::string name;
        for (; placed == Placed::taken && next < 10000000; ++next) {
            name = next == 1 ? base : base + "_" + std::to_string(next);
            placed = placeUnder(*can, directoryFd, hostName, entry, name, info);
        }
        if (placed == Placed::done) {
            trashPath = placeOf(*can, name);
            return kDosOk;
        }
        if (placed == Placed::gone) return refuseForErrno(ENOENT);
        if (placed == Placed::refused) return kAccessDenied;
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
    DirectoryIdentity home = homeTrashIdentity();
    if (home.inode != 0 && identity == home) return true;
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
