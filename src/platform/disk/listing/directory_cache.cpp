#include "platform/disk/listing/directory_cache.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>

#include "platform/disk/host_paths.h"
#include "platform/disk/listing/descriptors.h"

namespace zelkor::platform {

namespace {

int watchFd = -1;              // the inotify instance, while anything is watched
bool watchesRefused = false;   // the host has no inotify for us: keep nothing
std::unordered_map<std::string, KeptDirectory> keptDirectories;
std::uint64_t useClock = 0;

constexpr std::uint32_t kMovedAway = IN_MOVE_SELF | IN_DELETE_SELF | IN_UNMOUNT | IN_ONLYDIR | IN_DONT_FOLLOW;

// A quarter of the descriptors the process may hold, at most 1,024: enough for every directory
// a scanned drive has, and room for everything else the program opens.
std::size_t capacity() { return descriptorShare(4, 1024); }

void dropAll() {
    for (auto& [key, kept] : keptDirectories) close(kept.fd);
    keptDirectories.clear();
    if (watchFd >= 0) close(watchFd);  // and with it every watch
    watchFd = -1;
}

// Whether the host has reported anything about the watched directories since the last look.
bool reportsArrived() {
    if (watchFd < 0) return false;
    alignas(inotify_event) char reports[4096];
    ssize_t got = read(watchFd, reports, sizeof reports);
    return got > 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// Beyond capacity the most recently used directory other than the newest goes: the deletion
// visits directories round and round, and those kept longest are asked for again soonest.
void makeRoom() {
    while (keptDirectories.size() >= capacity() && !keptDirectories.empty()) {
        auto newest = std::max_element(keptDirectories.begin(), keptDirectories.end(),
                                       [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
        close(newest->second.fd);
        keptDirectories.erase(newest);
    }
}

}  // namespace

const KeptDirectory* findKeptDirectory(const std::string& key) {
    if (keptDirectories.empty()) return nullptr;
    if (reportsArrived()) {
        dropAll();
        return nullptr;
    }
    auto it = keptDirectories.find(key);
    if (it == keptDirectories.end()) return nullptr;
    it->second.lastUse = ++useClock;
    return &it->second;
}

bool watchOnTheWay(const DriveRoot& root, std::string_view hostPath) {
    if (watchesRefused || capacity() == 0) return false;
    if (watchFd < 0) {
        watchFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watchFd < 0) {
            watchesRefused = errno != EMFILE;  // out of instances or descriptors may pass
            return false;
        }
    }
    std::string path = joinHostPath(DescriptorName(root.fd).text, hostPath);
    return inotify_add_watch(watchFd, path.c_str(), kMovedAway) >= 0;
}

int keepDirectory(const std::string& key, int fd, DirectoryNames* names) {
    if (watchFd < 0 || capacity() == 0) return -1;
    makeRoom();
    auto [it, added] = keptDirectories.try_emplace(key);
    if (!added) close(it->second.fd);
    it->second = KeptDirectory{fd, names, ++useClock};
    return fd;
}

bool takeKeptDirectory(int fd) {
    auto it = std::find_if(keptDirectories.begin(), keptDirectories.end(),
                           [fd](const auto& kept) { return kept.second.fd == fd; });
    if (it == keptDirectories.end()) return false;
    keptDirectories.erase(it);
    return true;
}

void releaseKeptDirectories() { dropAll(); }

void forgetKeptDirectories() {
    dropAll();
    watchesRefused = false;
}

}  // namespace zelkor::platform
