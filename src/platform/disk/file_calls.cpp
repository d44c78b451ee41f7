/*
 * Routes the disk services' write, sync, cut and close calls through one process-wide pointer,
 * which starts at the host's own calls and can be swapped by useFileCalls.
 */
#include "platform/disk/file_calls.h"

#include <unistd.h>

#include <atomic>

#include "platform/base/write_all.h"

namespace zelkor::platform {

namespace {

class HostFileCalls final : public FileCalls {
public:
    ssize_t write(int fd, const void* bytes, std::size_t count) override { return ::write(fd, bytes, count); }
    int sync(int fd) override { return fsync(fd); }
    int syncData(int fd) override { return fdatasync(fd); }
    int truncate(int fd, off_t length) override { return ftruncate(fd, length); }
    int close(int fd) override { return ::close(fd); }
};

HostFileCalls host;
// Read by the batch erase's workers; a test puts its calls in place while none runs a job.
std::atomic<FileCalls*> inUse{&host};

}  // namespace

FileCalls& hostFileCalls() { return host; }

FileCalls& fileCalls() { return *inUse.load(std::memory_order_relaxed); }

// Relaxed order publishes the pointer alone, not what the object behind it holds, so the object
// must be complete before other threads can load it.
void useFileCalls(FileCalls* calls) { inUse.store(calls != nullptr ? calls : &host, std::memory_order_relaxed); }

bool writeAllThrough(int fd, const void* bytes, std::size_t count) {
    // The pointer is loaded anew for each write, so a write resumed after a short one also passes
    // through the calls in use.
    return writeAllBy([](int to, const void* from, std::size_t n) { return fileCalls().write(to, from, n); }, fd, bytes,
                      count);
}

}  // namespace zelkor::platform
