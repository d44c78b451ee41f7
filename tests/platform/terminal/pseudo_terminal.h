// A pseudo-terminal for tests of the terminal host: the host takes its slave side as its
// terminal, the test types into the master side and changes its size. What the host shows is
// read off the master by a thread of its own (a full pseudo-terminal would block the host) and
// kept.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace zelkor::test {

class PseudoTerminal {
public:
    PseudoTerminal(int columns, int rows) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        const char* name = ptsname(master_);
        if (name == nullptr) return;
        slave_ = open(name, O_RDWR | O_NOCTTY);
        if (slave_ < 0) return;
        resize(columns, rows);
        reader_ = std::thread([this] { readShown(); });
    }
    ~PseudoTerminal() {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool valid() const { return slave_ >= 0; }
    int slave() const { return slave_; }

    void resize(int columns, int rows) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        ioctl(master_, TIOCSWINSZ, &size);
    }

    // Types the bytes and waits (up to a second) until the slave side can read all of them: the
    // kernel hands typed bytes on to the slave a little later.
    bool type(const std::string& bytes) {
        int before = readable();
        if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return false;
        for (int i = 0; i < 1000; ++i) {
            if (readable() >= before + static_cast<int>(bytes.size())) return true;
            usleep(1000);
        }
        return false;
    }

    // Everything the host has shown so far.
    std::string shown() {
        std::lock_guard<std::mutex> lock(mutex_);
        return shown_;
    }

private:
    int readable() const {
        int count = 0;
        return ioctl(slave_, FIONREAD, &count) == 0 ? count : 0;
    }

    void readShown() {
        while (!stop_) {
            pollfd readable{master_, POLLIN, 0};
            if (poll(&readable, 1, 20) != 1) continue;
            char bytes[4096];
            ssize_t n = read(master_, bytes, sizeof bytes);
            if (n <= 0) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            shown_.append(bytes, static_cast<std::size_t>(n));
        }
    }

    int master_ = -1, slave_ = -1;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string shown_;
};

}  // namespace zelkor::test
