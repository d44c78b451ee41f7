#include "platform/disk/listing/directory_cache.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/disk/host_paths.h"
#include "platform/disk/listing/descriptors.h"

namespace zelkor::platform {

namespace {

int watchFd = -1;              // the inotify instance, while anything is watched
bool watchesRefused = false;   // the host has no inotify for us: keep nothing
std::unordered_map<std::string, KeptDirectory> keptDirectories;
std::uint64_t useClock = 0;
std::string newestKey;  // of the kept directory used last, when it is still kept

// The paths whose directories the instance there is watches: each is watched once, from the
// first way through it until everything is dropped. What a path led to when it was watched is
// what it leads to while nothing is reported, since its leaving would be.
std::unordered_set<std::string> watched;

// The roots whose host paths are kept, each with the identity it had (a drive mapped afresh to
// another directory is another root).
struct KeptRootPath {
    const DriveRoot* root;
    DirectoryIdentity identity;
    std::string path;
};
std::vector<KeptRootPath> rootPaths;

constexpr std::uint32_t kMovedAway = IN_MOVE_SELF | IN_DELETE_SELF | IN_UNMOUNT | IN_ONLYDIR | IN_DONT_FOLLOW;

// A quarter of the descriptors the process may hold, at most 1,024: enough for every directory
// a scanned drive has, and room for everything else the program opens.
std::size_t capacity() { return descriptorShare(4, 1024); }

void dropAll() {
    for (auto& [key, kept] : keptDirectories) close(kept.fd);
    keptDirectories.clear();
    newestKey.clear();
    watched.clear();
    rootPaths.clear();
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

// Beyond the room the most recently used directory goes, to make way for the one about to be
// kept: the deletion visits directories round and round, and those kept longest are asked for
// again soonest.
void makeRoom(std::size_t room) {
    while (keptDirectories.size() >= room && !keptDirectories.empty()) {
        auto newest = keptDirectories.find(newestKey);
        if (newest == keptDirectories.end()) {
            newest = std::max_element(keptDirectories.begin(), keptDirectories.end(),
                                      [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
        }
        close(newest->second.fd);
        keptDirectories.erase(newest);
        newestKey.clear();
    }
}

// The one instance of watches, made when first needed; false when the host gives none.
bool watching() {
    if (watchFd >= 0) return true;
    if (watchesRefused) return false;
    watchFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watchFd < 0) watchesRefused = errno != EMFILE;  // out of instances or descriptors may pass
    return watchFd >= 0;
}

}  // namespace

void noteReportedMoves() {
    if (reportsArrived()) dropAll();
}

const KeptDirectory* findKeptDirectory(const std::string& key) {
    if (keptDirectories.empty()) return nullptr;
    auto it = keptDirectories.find(key);
    if (it == keptDirectories.end()) return nullptr;
    it->second.lastUse = ++useClock;
    newestKey = key;
    return &it->second;
}

namespace {

bool watchOne(const std::string& path) {
    if (watched.count(path) != 0) return true;
    if (inotify_add_watch(watchFd, path.c_str(), kMovedAway) < 0) return false;
    watched.insert(path);
    return true;
}

}  // namespace

// A way whose last directory is watched had every directory before it watched on the way there,
// and none of them has left since.
bool watchTheWay(const DriveRoot& root, std::string_view hostPath) {
    if (!watching()) return false;
    const std::string path = joinHostPath(DescriptorName(root.fd).text, hostPath);
    if (watched.count(path) != 0) return true;
    const std::size_t below = path.size() - hostPath.size();
    for (std::size_t cut = path.find('/', below); cut != std::string::npos; cut = path.find('/', cut + 1)) {
        if (!watchOne(path.substr(0, cut))) return false;
    }
    return watchOne(path);
}

int keepDirectory(const std::string& key, int fd, DirectoryNames* names, std::string_view hostPath) {
    const std::size_t room = capacity();
    if (watchFd < 0 || room == 0) return -1;
    makeRoom(room);
    auto [it, added] = keptDirectories.try_emplace(key);
    if (!added) close(it->second.fd);
    it->second = KeptDirectory{fd, names, ++useClock, std::string(hostPath)};
    newestKey = key;
    return fd;
}

// Every directory from the top down to the root is watched before the root is looked for at the
// path once more: a directory moved before its watch was set is seen there, and one moved after
// is reported.
bool rootHostPath(const DriveRoot& root, std::string& path) {
    for (const KeptRootPath& kept : rootPaths) {
        if (kept.root == &root && kept.identity == root.identity) {
            path = kept.path;
            return true;
        }
    }
    if (!descriptorPath(root.fd, path)) return false;
    if (!watching()) return true;  // named now, and asked again next time
    for (std::size_t cut = path.find('/', 1);; cut = path.find('/', cut + 1)) {
        const std::string directory = path.substr(0, cut);
        if (inotify_add_watch(watchFd, directory.c_str(), kMovedAway) < 0) return true;
        if (cut == std::string::npos) break;
    }
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || DirectoryIdentity{st.st_dev, st.st_ino} != root.identity) return true;
    rootPaths.push_back({&root, root.identity, path});
    return true;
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
