// The bare parallel lister: the yardstick of how fast this machine can list a tree at all.
//
// It reads every directory once with getdents64 and learns each entry's kind from d_type alone
// (no stat, no names kept), one thread for each core the process may run on
// (sched_getaffinity), whatever the file services' own workers do. A directory is opened by its
// name from its parent's descriptor, which stays open until its subdirectories are all opened.
// Directories wait in one shared stack; each thread takes one at a time and puts back all the
// subdirectories it found under one lock.
//
// Checked, it also does for every directory what the scan's read-ahead must do to trust a
// listing: it opens the directory by its path from the tree's root, beneath it, through no link
// and no other mount (openat2), asks the directory's times (statx) and each subdirectory's
// identity (statx). What it takes beyond the bare lister is the cost of those checks alone.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zelkor::bench {

// The cores the process may run on.
inline unsigned affinityCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    int cores = CPU_COUNT(&set);
    return cores > 0 ? static_cast<unsigned>(cores) : 1U;
}

struct ListerCounts {
    long directories = 0;
    long entries = 0;  // every entry but . and .., directories included
};

class BareLister {
public:
    // Lists the tree at root; threads 0: one per core the process may run on; checked: with the
    // read-ahead's checks of every directory.
    ListerCounts run(const std::string& root, unsigned threads = 0, bool checked = false) {
        if (threads == 0) threads = affinityCores();
        int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return {};
        checked_ = checked;
        root_ = std::make_shared<Parent>(fd);
        pending_.clear();
        pending_.push_back({root_, "."});
        busy_ = 0;
        std::vector<std::thread> pool;
        std::vector<ListerCounts> counts(threads);
        for (unsigned i = 0; i < threads; ++i) pool.emplace_back([this, &counts, i] { work(counts[i]); });
        for (std::thread& t : pool) t.join();
        root_.reset();
        ListerCounts total;
        for (const ListerCounts& c : counts) {
            total.directories += c.directories;
            total.entries += c.entries;
        }
        return total;
    }

private:
    // A directory open while its subdirectories wait to be opened from it.
    struct Parent {
        explicit Parent(int descriptor) : fd(descriptor) {}
        ~Parent() { close(fd); }
        Parent(const Parent&) = delete;
        Parent& operator=(const Parent&) = delete;
        int fd;
    };
    // Unchecked, a directory is named from its parent; checked, by its path from the root
    // (and parent is null).
    struct Pending {
        std::shared_ptr<Parent> parent;
        std::string name;
    };

    void work(ListerCounts& counts) {
        std::unique_ptr<char[]> buffer(new char[kBufferSize]);
        std::vector<Pending> found;
        std::unique_lock<std::mutex> hold(lock_);
        while (true) {
            ready_.wait(hold, [this] { return !pending_.empty() || busy_ == 0; });
            if (pending_.empty()) break;
            Pending next = std::move(pending_.back());
            pending_.pop_back();
            ++busy_;
            hold.unlock();
            found.clear();
            list(next, buffer.get(), found, counts);
            next.parent.reset();
            hold.lock();
            for (Pending& p : found) pending_.push_back(std::move(p));
            --busy_;
            if (!found.empty() || busy_ == 0) ready_.notify_all();
        }
    }

    int openDirectory(const Pending& directory) const {
        if (!checked_) return openat(directory.parent->fd, directory.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        open_how how{};
        how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV | RESOLVE_NO_MAGICLINKS;
        int fd = static_cast<int>(syscall(SYS_openat2, root_->fd, directory.name.c_str(), &how, sizeof how));
        struct statx times {};
        if (fd >= 0) statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_MTIME | STATX_CTIME, &times);
        return fd;
    }

    void list(const Pending& directory, char* buffer, std::vector<Pending>& found, ListerCounts& counts) const {
        int fd = openDirectory(directory);
        if (fd < 0) return;
        ++counts.directories;
        std::shared_ptr<Parent> self = checked_ ? nullptr : std::make_shared<Parent>(fd);
        const std::string& path = directory.name;
        while (true) {
            long got = getdents64(fd, buffer, kBufferSize);
            if (got <= 0) break;
            for (long at = 0; at < got;) {
                const auto* d = reinterpret_cast<const struct dirent64*>(buffer + at);
                at += d->d_reclen;
                const char* name = d->d_name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
                ++counts.entries;
                if (d->d_type != DT_DIR) continue;
                if (!checked_) {
                    found.push_back({self, name});
                    continue;
                }
                struct statx identity {};
                statx(fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_INO, &identity);
                found.push_back({nullptr, path == "." ? std::string(name) : path + "/" + name});
            }
        }
        if (checked_) close(fd);
    }

    static constexpr std::size_t kBufferSize = 64 * 1024;
    std::mutex lock_;
    std::condition_variable ready_;
    std::vector<Pending> pending_;
    unsigned busy_ = 0;
    bool checked_ = false;
    std::shared_ptr<Parent> root_;
};

}  // namespace zelkor::bench
