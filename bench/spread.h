// The figures of several timed runs: their median with the lowest and the highest.
#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

namespace zelkor::bench {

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
