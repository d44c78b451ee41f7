// Break benchmark: how soon the real program ends after Ctrl-C (or SIGTERM) in the middle of long
// work, measured from outside through the real terminal host, and what the break left behind.
//   - a secure erase of N files of K kB (default 3,000 of 1,024 kB): the break comes a given time
//     after "y" (default 1 s); the program must end within 0.1 s, after the file in hand, and
//     leave no file half wiped: every file is either gone or holds all its old bytes;
//   - a scan of a big tree (default /tmp/zelkor-trees/scan-499-1000000): the break comes the
//     same time after the drive letter; the program must end at once.
// The program runs on a pseudo-terminal of 80 x 25 of its own (its controlling terminal, so
// that Ctrl-C is the terminal's SIGINT, as in a shell); keys are typed into it and its screen
// read back as the bytes it sends.
//
//   break_bench [--wipe-dir DIR] [--files N] [--kb K] [--scan-dir DIR] [--after-ms MS]
//               [--signal int|term] [--binary PATH] [--skip-wipe] [--skip-scan]
//
// The wipe tree is made under /tmp/zelkor-trees/ (made again where files are missing) and kept.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "figures.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct Options {
    std::string wipeDir = "/tmp/zelkor-trees/wipe-3000-1024k", scanDir = "/tmp/zelkor-trees/scan-499-1000000";
    std::string binary = ZELKOR_BINARY_PATH;
    long files = 3000, kb = 1024, afterMs = 1000;
    bool term = false, skipWipe = false, skipScan = false;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
        if (option == "--wipe-dir") o.wipeDir = value();
        else if (option == "--scan-dir") o.scanDir = value();
        else if (option == "--binary") o.binary = value();
        else if (option == "--files") o.files = std::atol(value());
        else if (option == "--kb") o.kb = std::atol(value());
        else if (option == "--after-ms") o.afterMs = std::atol(value());
        else if (option == "--signal") o.term = std::string(value()) == "term";
        else if (option == "--skip-wipe") o.skipWipe = true;
        else if (option == "--skip-scan") o.skipScan = true;
        else return false;
    }
    return true;
}

// The program on a pseudo-terminal that is its controlling terminal.
class Session {
public:
    Session(const std::string& binary, const std::string& drive) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        std::string slaveName = ptsname(master_);
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        ioctl(master_, TIOCSWINSZ, &size);
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            int slave = open(slaveName.c_str(), O_RDWR);
            ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, 0);
            dup2(slave, 1);
            dup2(slave, 2);
            close(master_);
            setenv("TERM", "xterm-256color", 1);
            std::string driveOption = "C=" + drive;
            execl(binary.c_str(), binary.c_str(), "--drive", driveOption.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        reader_ = std::thread([this] { readScreen(); });
    }
    ~Session() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        if (master_ >= 0) close(master_);
    }

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    void press(char key) { [[maybe_unused]] ssize_t n = write(master_, &key, 1); }

    void type(const std::string& keys) {
        for (char c : keys) {
            [[maybe_unused]] ssize_t n = write(master_, &c, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(60));  // past the escape delay
        }
    }

    // Waits until the program has shown the text since the last call; false after the timeout.
    bool waitFor(const std::string& text, int timeoutMs = 120000) {
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < deadline) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                std::size_t at = screen_.find(text, seen_);
                if (at != std::string::npos) {
                    seen_ = at + text.size();
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::fprintf(stderr, "break_bench: \"%s\" did not come\n", text.c_str());
        return false;
    }

    // Waits for the program to end; its status as a shell gives it (128 + signal when killed).
    int waitForEnd() {
        int status = 0;
        waitpid(pid_, &status, 0);
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    void readScreen() {
        while (!stop_) {
            pollfd readable{master_, POLLIN, 0};
            if (poll(&readable, 1, 20) != 1) continue;
            char bytes[65536];
            ssize_t n = read(master_, bytes, sizeof bytes);
            if (n <= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            screen_.append(bytes, static_cast<std::size_t>(n));
        }
    }

    int master_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string screen_;
    std::size_t seen_ = 0;
};

using zelkor::bench::seconds;

std::string fileName(long i) {
    char name[32];
    std::snprintf(name, sizeof name, "F%04ld.DAT", i);
    return name;
}

// Files of 'Z' bytes: outside the wipe's characters (32 to 56), so a half wiped one shows.
bool makeWipeTree(const Options& o) {
    fs::create_directories(o.wipeDir);
    std::vector<char> block(static_cast<std::size_t>(o.kb) * 1024, 'Z');
    long made = 0;
    for (long i = 0; i < o.files; ++i) {
        fs::path path = fs::path(o.wipeDir) / fileName(i);
        std::error_code error;
        if (fs::file_size(path, error) == block.size() && !error) continue;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || std::fwrite(block.data(), 1, block.size(), f) != block.size()) return false;
        std::fclose(f);
        ++made;
    }
    std::printf("wipe tree %s: %ld files of %ld kB (%ld made now)\n", o.wipeDir.c_str(), o.files, o.kb, made);
    return true;
}

struct WipeCensus {
    long gone = 0, untouched = 0, halfWiped = 0;
};

WipeCensus census(const Options& o) {
    WipeCensus c;
    std::vector<char> data(static_cast<std::size_t>(o.kb) * 1024);
    for (long i = 0; i < o.files; ++i) {
        fs::path path = fs::path(o.wipeDir) / fileName(i);
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr) {
            ++c.gone;
            continue;
        }
        std::size_t n = std::fread(data.data(), 1, data.size(), f);
        bool more = std::fgetc(f) != EOF;
        std::fclose(f);
        bool whole = n == data.size() && !more;
        for (std::size_t k = 0; whole && k < n; ++k) whole = data[k] == 'Z';
        if (whole) {
            ++c.untouched;
        } else {
            ++c.halfWiped;
        }
    }
    return c;
}

void sendBreak(Session& s, bool term) {
    if (term) {
        kill(s.pid(), SIGTERM);
    } else {
        s.press('\x03');  // Ctrl-C, which the terminal turns into SIGINT
    }
}

bool wipePart(const Options& o) {
    if (!makeWipeTree(o)) return false;
    Session s(o.binary, o.wipeDir);
    if (!s.started() || !s.waitFor("Zelkor v2.0")) return false;
    s.type(" FSC");
    if (!s.waitFor("done....")) return false;
    s.type(" FMS\x1b");
    s.type("\x1b");
    s.type("SFF\r\r");
    if (!s.waitFor("success")) return false;
    s.type("\x1bLTA\r\x1b" "FD");
    if (!s.waitFor("delete (y/n)")) return false;
    s.type("y");
    std::this_thread::sleep_for(std::chrono::milliseconds(o.afterMs));
    Clock::time_point sent = Clock::now();
    sendBreak(s, o.term);
    int status = s.waitForEnd();
    double latency = seconds(Clock::now() - sent);
    WipeCensus c = census(o);
    std::printf("secure erase, %s %ld ms after y: ended in %.3f s with status %d (goal: within 0.100 s)\n",
                o.term ? "SIGTERM" : "Ctrl-C", o.afterMs, latency, status);
    std::printf("  files erased %ld, untouched %ld, touched but not erased %ld (goal: 0)\n", c.gone, c.untouched,
                c.halfWiped);
    return true;
}

bool scanPart(const Options& o) {
    if (!fs::is_directory(o.scanDir)) {
        std::printf("scan: %s is not there (make it with mktree), skipped\n", o.scanDir.c_str());
        return true;
    }
    Session s(o.binary, o.scanDir);
    if (!s.started() || !s.waitFor("Zelkor v2.0")) return false;
    s.type(" FS");
    if (!s.waitFor("Select Drive")) return false;
    s.type("C");
    std::this_thread::sleep_for(std::chrono::milliseconds(o.afterMs));
    Clock::time_point sent = Clock::now();
    sendBreak(s, o.term);
    int status = s.waitForEnd();
    std::printf("scan of %s, %s %ld ms after the drive letter: ended in %.3f s with status %d (goal: within 0.100 s)\n",
                o.scanDir.c_str(), o.term ? "SIGTERM" : "Ctrl-C", o.afterMs, seconds(Clock::now() - sent), status);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: break_bench [--wipe-dir DIR] [--files N] [--kb K] [--scan-dir DIR] [--after-ms MS]\n"
                     "                   [--signal int|term] [--binary PATH] [--skip-wipe] [--skip-scan]\n");
        return 2;
    }
    bool ok = (o.skipWipe || wipePart(o)) && (o.skipScan || scanPart(o));
    return ok ? 0 : 1;
}
