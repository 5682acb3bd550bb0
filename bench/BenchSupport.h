// What the benchmarks share: a steady clock, the median of several runs, and
// one line per figure with its baseline and the ratio.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zvbench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The median of runs timings of f, in seconds.
inline double Median(int runs, const std::function<void()>& f) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        f();
        times.push_back(Seconds(Clock::now() - start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The medians of runs timings of measured and of baseline, taken in turn so
// that a change in the machine's load falls on both alike.
inline std::pair<double, double> MediansInTurn(int runs, const std::function<void()>& measured,
                                               const std::function<void()>& baseline) {
    std::vector<double> value;
    std::vector<double> base;
    for (int i = 0; i < runs; ++i) {
        value.push_back(Median(1, measured));
        base.push_back(Median(1, baseline));
    }
    std::sort(value.begin(), value.end());
    std::sort(base.begin(), base.end());
    return {value[value.size() / 2], base[base.size() / 2]};
}

// "name: 1.23 ms against 0.98 ms baseline = 1.26x (goal <= 3x) ok". A
// baseline that measured nothing gives no ratio at all, and fails.
inline bool Report(const std::string& name, double value, double baseline, double goal,
                   const char* unit = "ms", double scale = 1000.0) {
    if (!(baseline > 0) || !(value >= 0)) {
        std::printf("%-40s %10.3f %s against %10.3f %s baseline: no ratio (goal <= %.1fx) MISSED\n",
                    name.c_str(), value * scale, unit, baseline * scale, unit, goal);
        std::fflush(stdout);
        return false;
    }
    const double ratio = value / baseline;
    const bool ok = goal <= 0 || ratio <= goal;
    std::printf("%-40s %10.3f %s against %10.3f %s baseline = %6.2fx (goal <= %.1fx) %s\n",
                name.c_str(), value * scale, unit, baseline * scale, unit, ratio, goal,
                ok ? "ok" : "MISSED");
    std::fflush(stdout);
    return ok;
}

// A figure without a baseline.
inline void Figure(const std::string& name, double value, const char* unit) {
    std::printf("%-40s %10.3f %s\n", name.c_str(), value, unit);
    std::fflush(stdout);
}

}  // namespace zvbench
