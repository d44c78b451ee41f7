/*
 * Forks a child that takes a mount namespace for itself, runs the test body there and sends each
 * test result back through a pipe as length-prefixed texts. The parent reads the pipe to its end,
 * reaps the child, then replays the results as its own failures or skip. The mount helpers return
 * an empty string or the system's reason, and they act on the namespace of whichever process calls
 * them.
 */
#include "support/mount_namespace.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/disk/drives.h"

namespace zelkor::test {

namespace {

// What the child tells its parent: per test part result, its type, line, file and message, each
// as a length and its bytes.
void sendText(std::string& out, const std::string& text) {
    // The length counts bytes, so a message may itself hold colons or line breaks: "skip" goes out
    // as "4:skip".
    out += std::to_string(text.size());
    out += ':';
    out += text;
}

// Reads one text starting at offset at and moves at past it. At the end of the report, or when a
// text is cut short, it returns false and leaves at where it was.
bool takeText(const std::string& in, std::size_t& at, std::string& text) {
    std::size_t colon = in.find(':', at);
    if (colon == std::string::npos) return false;
    std::size_t length = std::stoul(in.substr(at, colon - at));
    if (colon + 1 + length > in.size()) return false;
    text = in.substr(colon + 1, length);
    at = colon + 1 + length;
    return true;
}

void writeWhole(int fd, const std::string& data) {
    for (std::size_t done = 0; done < data.size();) {
        // A pipe may accept only part of the data, so the loop goes on from the first unsent byte.
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

[[noreturn]] void runChild(const std::function<void()>& body, int out) {
    std::string report;
    // A new namespace starts with copies of the parent's mounts, and shared ones would still pass
    // changes back. Making the whole tree private, recursively, cuts that link before the body
    // mounts anything.
    if (unshare(CLONE_NEWNS) != 0) {
        sendText(report, "skip");
        sendText(report, std::string("no mount namespace: ") + std::strerror(errno));
    } else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        sendText(report, "skip");
        sendText(report, std::string("mounts cannot be made private: ") + std::strerror(errno));
    } else {
        ::testing::TestPartResultArray results;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
            body();
        }
        // A test result goes out as four texts, a refusal above as two. The parent stops at a skip
        // right after its message, so it needs no file or line there.
        for (int i = 0; i < results.size(); ++i) {
            const ::testing::TestPartResult& r = results.GetTestPartResult(i);
            sendText(report, r.skipped() ? "skip" : "fail");
            sendText(report, r.message());
            sendText(report, r.file_name() != nullptr ? r.file_name() : "");
            sendText(report, std::to_string(r.line_number()));
        }
    }
    writeWhole(out, report);
    close(out);
    _exit(0);  // nothing of the parent's (buffers, exit handlers) runs twice
}

}  // namespace

void inOwnMountNamespace(const std::function<void()>& body) {
    // The child has only this thread: the disk services' worker must not be running.
    platform::unmapAllDrives();
    // Output still buffered at the fork would exist in both processes and could be written twice.
    std::fflush(nullptr);
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0) << std::strerror(errno);
    if (child == 0) {
        close(channel[0]);
        runChild(body, channel[1]);
    }
    // The read below meets end of file only when every write end is closed, the parent's own
    // included.
    close(channel[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        report.append(buffer, static_cast<std::size_t>(n));
    }
    close(channel[0]);
    int status = 0;
    // Waiting comes after the pipe is drained: a child with a report larger than the pipe holds
    // would block in its write and never exit.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the child in its own mount namespace died (status " << status << ")";
    std::string kind, message, file, line;
    for (std::size_t at = 0; takeText(report, at, kind) && takeText(report, at, message);) {
        if (kind == "skip") GTEST_SKIP() << message;
        if (!takeText(report, at, file) || !takeText(report, at, line)) break;
        ADD_FAILURE_AT(file.c_str(), std::stoi(line)) << message;
    }
}

std::string bindMount(const std::string& source, const std::string& target) {
    if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0) return {};
    return "bind mount refused: " + std::string(std::strerror(errno));
}

std::string mountTmpfs(const std::string& directory, int sizeKb) {
    std::string options = "size=" + std::to_string(sizeKb) + "k";
    if (mount("zelkor-tmpfs", directory.c_str(), "tmpfs", 0, options.c_str()) == 0) return {};
    return "tmpfs mount refused: " + std::string(std::strerror(errno));
}

}  // namespace zelkor::test
