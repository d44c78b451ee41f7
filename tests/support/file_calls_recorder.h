// The disk services' writes, syncs, cuts and closes of the wipe's record files, the reports and
// the event log, seen one by one with their results, and failed on request as a failing disk
// would fail them. A recorder is in place of the host's calls while it lives. The batch erase's
// workers call it at once: each file's calls come in their order, files' calls interleaved.
#pragma once

#include <sys/types.h>

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk/file_calls.h"

namespace zelkor::test {

class FileCallsRecorder final : public platform::FileCalls {
public:
    FileCallsRecorder();
    ~FileCallsRecorder() override;
    FileCallsRecorder(const FileCallsRecorder&) = delete;
    FileCallsRecorder& operator=(const FileCallsRecorder&) = delete;

    // Calls of that name ("sync", "syncData", "truncate", "close") on a file whose host path
    // ends with pathEnd fail with error, and never reach the host (a failed close still closes).
    void fail(const std::string& call, const std::string& pathEnd, int error);
    // Writes to such a file reach no byte at or past offset: a write that starts before it
    // stops there (a short write), and the next one fails with error.
    void failWritesFrom(const std::string& pathEnd, off_t offset, int error);

    // Called before each write, on the thread that writes (the batch erase's workers write at
    // once), with the host path written to and the bytes.
    void beforeEachWrite(std::function<void(const std::string& path, std::string_view bytes)> look);

    // The calls but the writes on files whose host path ends with pathEnd, in order, each as
    // "sync 0", "truncate 4096 0", "close -1 Input/output error" (name, length for a cut,
    // result, and the error of a failure).
    std::vector<std::string> callsOn(const std::string& pathEnd) const;
    // The bytes written to such files, and the writes that took any.
    long long bytesWrittenTo(const std::string& pathEnd) const;
    int writesTo(const std::string& pathEnd) const;

    ssize_t write(int fd, const void* bytes, std::size_t count) override;
    int sync(int fd) override;
    int syncData(int fd) override;
    int truncate(int fd, off_t length) override;
    int close(int fd) override;

private:
    struct Call {
        std::string name, path, text;
        long long bytes = 0;
    };
    struct Failure {
        std::string call, pathEnd;
        int error;
        off_t from;  // writes only
    };
    const Failure* failureFor(const std::string& call, const std::string& path) const;
    int recorded(const std::string& name, const std::string& path, int result, int error,
                 const std::string& argument = "");

    mutable std::mutex lock_;  // over calls_; failures_ are set before the calls they fail
    std::vector<Call> calls_;
    std::vector<Failure> failures_;
    std::function<void(const std::string&, std::string_view)> look_;
};

}  // namespace zelkor::test
