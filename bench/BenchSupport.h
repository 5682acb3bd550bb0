// What the benchmarks share: a steady clock, the median of several runs, and
// one line per figure with its baseline and the ratio.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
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

// "name: 1.23 ms against 0.98 ms baseline = 1.26x (goal <= 3x) ok"
inline bool Report(const std::string& name, double value, double baseline, double goal,
                   const char* unit = "ms", double scale = 1000.0) {
    const double ratio = baseline > 0 ? value / baseline : 0;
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
