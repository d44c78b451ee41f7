// A terminal that is only a byte count: the presenter writes into an in-memory file, and tests and
// benchmarks read back how many bytes (and which) each frame cost.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/terminal/terminal_presenter.h"

namespace zelkor::test {

class TerminalCapture {
public:
    // An 80 x 25 terminal of the given terminfo type (the size comes from LINES and COLUMNS, as
    // ncurses takes it for an output that is not a terminal).
    explicit TerminalCapture(const char* terminalType = "xterm-256color", bool mono = false) {
        setenv("LINES", "25", 1);
        setenv("COLUMNS", "80", 1);
        int fd = memfd_create("zelkor-terminal", 0);
        out_ = fd >= 0 ? fdopen(fd, "w+") : nullptr;
        in_ = std::fopen("/dev/null", "r");
        platform::PresenterOptions options;
        options.mono = mono;
        options.terminal = terminalType;
        opened_ = out_ != nullptr && in_ != nullptr && platform::openPresenter(out_, in_, options, error_);
    }
    ~TerminalCapture() {
        platform::closePresenter();
        if (out_ != nullptr) std::fclose(out_);
        if (in_ != nullptr) std::fclose(in_);
    }
    TerminalCapture(const TerminalCapture&) = delete;
    TerminalCapture& operator=(const TerminalCapture&) = delete;

    bool opened() const { return opened_; }
    const std::string& error() const { return error_; }

    // Everything written since the last call.
    std::string takeOutput() {
        std::fflush(out_);
        off_t end = lseek(fileno(out_), 0, SEEK_END);
        std::string bytes(static_cast<std::size_t>(end - taken_), '\0');
        if (!bytes.empty()) {
            ssize_t n = pread(fileno(out_), bytes.data(), bytes.size(), taken_);
            bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        }
        taken_ = end;
        return bytes;
    }

private:
    std::FILE* out_ = nullptr;
    std::FILE* in_ = nullptr;
    bool opened_ = false;
    std::string error_;
    off_t taken_ = 0;
};

}  // namespace zelkor::test
