// The bare parallel lister: the yardstick of how fast this machine can list a tree at all.
//
// It reads every directory once with getdents64 and learns each entry's kind from d_type alone
// (no stat, no names kept), one thread for each core the process may run on
// (sched_getaffinity), whatever the file services' own workers do. A directory is opened by its
// name from its parent's descriptor, which stays open until its subdirectories are all opened.
// Directories wait in one shared stack; each thread takes one at a time and puts back all the
// subdirectories it found under one lock.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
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
    // Lists the tree at root; threads 0: one per core the process may run on.
    ListerCounts run(const std::string& root, unsigned threads = 0) {
        if (threads == 0) threads = affinityCores();
        int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return {};
        pending_.clear();
        pending_.push_back({std::make_shared<Parent>(fd), "."});
        busy_ = 0;
        std::vector<std::thread> pool;
        std::vector<ListerCounts> counts(threads);
        for (unsigned i = 0; i < threads; ++i) pool.emplace_back([this, &counts, i] { work(counts[i]); });
        for (std::thread& t : pool) t.join();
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

    static void list(const Pending& directory, char* buffer, std::vector<Pending>& found, ListerCounts& counts) {
        int fd = openat(directory.parent->fd, directory.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return;
        ++counts.directories;
        auto self = std::make_shared<Parent>(fd);
        while (true) {
            long got = getdents64(fd, buffer, kBufferSize);
            if (got <= 0) break;
            for (long at = 0; at < got;) {
                const auto* d = reinterpret_cast<const struct dirent64*>(buffer + at);
                at += d->d_reclen;
                const char* name = d->d_name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
                ++counts.entries;
                if (d->d_type == DT_DIR) found.push_back({self, name});
            }
        }
    }

    static constexpr std::size_t kBufferSize = 64 * 1024;
    std::mutex lock_;
    std::condition_variable ready_;
    std::vector<Pending> pending_;
    unsigned busy_ = 0;
};

}  // namespace zelkor::bench
