// Figures of the benchmarks: the processor time of the calling thread, and several timed runs
// as their median with the lowest and the highest.
#pragma once

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace zelkor::bench {

// The processor time the calling thread has used.
inline double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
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
