/*
 * Stands in for the host's file calls: each call looks up the path behind its descriptor, is
 * checked against the registered failures, goes on to the host unless one applies (a close goes on
 * either way), and is logged with its result. Writes have handling of their own because they can
 * be cut short at an offset; the other calls end in recorded. The lock covers the log alone, so
 * failures and the look function must be set before other threads start making calls.
 */
#include "support/file_calls_recorder.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "platform/disk/host_paths.h"

namespace zelkor::test {

namespace {

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The host path of what fd holds, as the kernel names it at the call.
std::string pathOf(int fd) {
    char target[PATH_MAX];
    ssize_t length = readlink(platform::DescriptorName(fd).text, target, sizeof target);
    // readlink adds no terminating null, so its return value bounds the string. A failed lookup
    // gives an empty path, which only an empty pathEnd matches.
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

}  // namespace

FileCallsRecorder::FileCallsRecorder() { platform::useFileCalls(this); }

FileCallsRecorder::~FileCallsRecorder() { platform::useFileCalls(nullptr); }

void FileCallsRecorder::fail(const std::string& call, const std::string& pathEnd, int error) {
    // With an offset of 0, a "write" registered here fails from the first byte of the file; the
    // other calls ignore the offset.
    failures_.push_back({call, pathEnd, error, 0});
}

void FileCallsRecorder::failWritesFrom(const std::string& pathEnd, off_t offset, int error) {
    failures_.push_back({"write", pathEnd, error, offset});
}

const FileCallsRecorder::Failure* FileCallsRecorder::failureFor(const std::string& call, const std::string& path) const {
    for (const Failure& f : failures_) {
        // The first match in order of registration wins, so a later failure for the same call and
        // an overlapping path end has no effect.
        if (f.call == call && endsWith(path, f.pathEnd)) return &f;
    }
    return nullptr;
}

void FileCallsRecorder::beforeEachWrite(std::function<void(const std::string&, std::string_view)> look) {
    look_ = std::move(look);
}

std::vector<std::string> FileCallsRecorder::callsOn(const std::string& pathEnd) const {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::string> seen;
    for (const Call& c : calls_) {
        if (c.name != "write" && endsWith(c.path, pathEnd)) seen.push_back(c.text);
    }
    return seen;
}

long long FileCallsRecorder::bytesWrittenTo(const std::string& pathEnd) const {
    std::lock_guard<std::mutex> hold(lock_);
    long long bytes = 0;
    for (const Call& c : calls_) {
        if (c.name == "write" && endsWith(c.path, pathEnd)) bytes += c.bytes;
    }
    return bytes;
}

int FileCallsRecorder::writesTo(const std::string& pathEnd) const {
    std::lock_guard<std::mutex> hold(lock_);
    int writes = 0;
    for (const Call& c : calls_) writes += c.name == "write" && c.bytes > 0 && endsWith(c.path, pathEnd);
    return writes;
}

int FileCallsRecorder::recorded(const std::string& name, const std::string& path, int result, int error,
                                const std::string& argument) {
    std::string text = name + (argument.empty() ? "" : " " + argument) + " " + std::to_string(result);
    if (result < 0) text += std::string(" ") + std::strerror(error);
    {
        std::lock_guard<std::mutex> hold(lock_);
        calls_.push_back({name, path, text, 0});
    }
    // Set last, because building the text and taking the lock may change errno, and the caller
    // reads it after a -1.
    errno = error;
    return result;
}

ssize_t FileCallsRecorder::write(int fd, const void* bytes, std::size_t count) {
    const std::string path = pathOf(fd);
    // Runs without the lock held, so the function may itself ask callsOn or bytesWrittenTo. It
    // gets all the bytes asked for, even when the write is then cut short or failed.
    if (look_) look_(path, std::string_view(static_cast<const char*>(bytes), count));
    std::size_t allowed = count;
    const Failure* failure = failureFor("write", path);
    if (failure != nullptr) {
        off_t at = lseek(fd, 0, SEEK_CUR);
        if (at >= failure->from) {
            std::lock_guard<std::mutex> hold(lock_);
            // Logged with 0 bytes, so a refused write adds to neither bytesWrittenTo nor writesTo.
            calls_.push_back({"write", path, "write -1", 0});
            errno = failure->error;
            return -1;
        }
        // With a failure from 4096, a write of 200 bytes at 4000 would end at 4200, so 96 are
        // allowed; the next write then starts at 4096 and fails above.
        if (at + static_cast<off_t>(count) > failure->from) allowed = static_cast<std::size_t>(failure->from - at);
    }
    ssize_t written = platform::hostFileCalls().write(fd, bytes, allowed);
    int error = errno;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // A result of -1 is logged as 0 bytes, or it would be subtracted from the total.
        calls_.push_back({"write", path, "write", written > 0 ? written : 0});
    }
    errno = error;
    return written;
}

int FileCallsRecorder::sync(int fd) {
    const std::string path = pathOf(fd);
    if (const Failure* f = failureFor("sync", path)) return recorded("sync", path, -1, f->error);
    int result = platform::hostFileCalls().sync(fd);
    return recorded("sync", path, result, errno);
}

int FileCallsRecorder::syncData(int fd) {
    const std::string path = pathOf(fd);
    if (const Failure* f = failureFor("syncData", path)) return recorded("syncData", path, -1, f->error);
    int result = platform::hostFileCalls().syncData(fd);
    return recorded("syncData", path, result, errno);
}

int FileCallsRecorder::truncate(int fd, off_t length) {
    const std::string path = pathOf(fd);
    const std::string argument = std::to_string(length);
    if (const Failure* f = failureFor("truncate", path)) return recorded("truncate", path, -1, f->error, argument);
    int result = platform::hostFileCalls().truncate(fd, length);
    return recorded("truncate", path, result, errno, argument);
}

int FileCallsRecorder::close(int fd) {
    // The path has to be read first: once closed, the descriptor no longer leads to the file.
    const std::string path = pathOf(fd);
    int result = platform::hostFileCalls().close(fd);
    int error = errno;
    // Checked only after the host's close, so a failure made up for the test does not leak the
    // descriptor.
    if (const Failure* f = failureFor("close", path)) {
        result = -1;
        error = f->error;
    }
    return recorded("close", path, result, error);
}

}  // namespace zelkor::test
