/*
 * Takes a snapshot of a host directory tree as a map from relative path to node, and compares two
 * snapshots. readHostTree hands top to readEntry, which records an entry and calls itself for what
 * a directory holds; links are recorded by their target and not entered, so a link to a parent
 * cannot make the walk endless.
 */
#include "support/host_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelkor::fuzz {

namespace {

constexpr off_t kContentKept = 4096;  // fixture files are small; larger ones are told by size

// An entry that cannot be examined is left out; an unreadable file or directory is still recorded,
// without its content or children.
void readEntry(int parentFd, const std::string& name, const std::string& relative, HostTree& tree) {
    struct stat st {};
    if (fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    HostNode node;
    node.mode = st.st_mode;
    // A directory's size depends on the file system and its history, so it is kept out of the
    // comparison.
    node.size = S_ISDIR(st.st_mode) ? 0 : st.st_size;
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        ssize_t n = readlinkat(parentFd, name.c_str(), target, sizeof target);
        if (n > 0) node.linkTarget.assign(target, static_cast<std::size_t>(n));
    } else if (S_ISREG(st.st_mode) && st.st_size <= kContentKept) {
        // Should the entry have become a FIFO since fstatat, O_NONBLOCK keeps the open from
        // waiting for a writer.
        int fd = openat(parentFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            char buffer[kContentKept];
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n > 0) node.content.assign(buffer, static_cast<std::size_t>(n));
            close(fd);
        }
    }
    tree[relative] = node;
    if (!S_ISDIR(st.st_mode)) return;
    int fd = openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        // Once fdopendir succeeds the stream owns fd and closedir closes it; only on failure is it
        // closed here.
        close(fd);
        return;
    }
    while (const dirent* d = readdir(dir)) {
        std::string child = d->d_name;
        if (child == "." || child == "..") continue;
        readEntry(dirfd(dir), child, relative.empty() ? child : relative + "/" + child, tree);
    }
    closedir(dir);
}

}  // namespace

HostTree readHostTree(const std::string& top) {
    HostTree tree;
    readEntry(AT_FDCWD, top, "", tree);
    return tree;
}

// A renamed file appears twice, as -1 under its old path and 1 under its new one.
std::map<std::string, int> treeDifferences(const HostTree& before, const HostTree& after) {
    std::map<std::string, int> changed;  // -1 removed, 0 changed, 1 added
    for (const auto& [path, node] : before) {
        auto it = after.find(path);
        if (it == after.end()) {
            changed[path] = -1;
        } else if (!(it->second == node)) {
            changed[path] = 0;
        }
    }
    for (const auto& [path, node] : after) {
        if (before.find(path) == before.end()) changed[path] = 1;
    }
    return changed;
}

}  // namespace zelkor::fuzz
