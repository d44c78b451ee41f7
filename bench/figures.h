// Figures of the benchmarks: wall and processor time, the resident memory of the process, and
// several timed runs as their median with the lowest and the highest.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace zelkor::bench {

inline double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A field of /proc/self/status in kB, e.g. "VmHWM:" or "VmRSS:"; -1 when it is not there.
inline long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    std::size_t n = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n);
    }
    return -1;
}

// Resets the peak resident size to the current one (Linux 4.0 and later).
inline bool resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear.flush());
}

// Runs measure in a child process of its own (so that its memory figures start from a fresh
// heap) and hands its figures back through a pipe; Figures{} when the child gave none.
template <typename Figures>
Figures inChild(const std::function<Figures()>& measure) {
    Figures result{};
    int channel[2];
    if (pipe(channel) != 0) return result;
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        Figures measured = measure();
        ssize_t written = write(channel[1], &measured, sizeof measured);
        _exit(written == sizeof measured ? 0 : 1);
    }
    close(channel[1]);
    if (child > 0 && read(channel[0], &result, sizeof result) != sizeof result) result = Figures{};
    close(channel[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return result;
}

// The processor time the calling thread has used.
inline double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// How often the calling thread has given up its core (waits: voluntary) or had it taken away.
inline long threadSwitches() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

// The processor time all threads of the process have used, user and system.
inline double processSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto of = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    return of(usage.ru_utime) + of(usage.ru_stime);
}

struct Spread {
    double median, lowest, highest;
};

inline Spread spreadOf(std::vector<double> values) {
    if (values.empty()) return {0, 0, 0};
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

// "what  median s  [lowest - highest]", with no line end.
inline void printTimes(const char* what, const std::vector<double>& times) {
    Spread s = spreadOf(times);
    std::printf("%-12s %.3f s  [%.3f - %.3f]", what, s.median, s.lowest, s.highest);
}

}  // namespace zelkor::bench
