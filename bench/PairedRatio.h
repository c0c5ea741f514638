#pragma once
// A ratio that survives a noisy machine: each benchmark iteration times the baseline and the
// measured code back to back (in alternating order), and the reported figure is the median of
// the per-iteration ratios. A slow stretch of minutes then hits both sides of every pair
// instead of whichever benchmark happened to run in it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

// Runs `baseline()` and `measured()` once per iteration; reports counters "ratio" (median of
// measured/baseline), "baseline_ns" and "measured_ns" (medians per call, each side doing
// `callsPerRun` calls per run).
template <class Baseline, class Measured>
void PairedRatio(benchmark::State& st, int callsPerRun, Baseline&& baseline, Measured&& measured) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> ratios, base, meas;
    bool measuredFirst = false;
    for (auto _ : st) {
        double b = 0, m = 0;
        auto time = [](auto& f) {
            const auto t0 = Clock::now();
            f();
            return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
        };
        if (measuredFirst) {
            m = time(measured);
            b = time(baseline);
        } else {
            b = time(baseline);
            m = time(measured);
        }
        measuredFirst = !measuredFirst;
        ratios.push_back(m / b);
        base.push_back(b / callsPerRun);
        meas.push_back(m / callsPerRun);
    }
    auto median = [](std::vector<double>& v) {
        if (v.empty()) return 0.0;
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    st.counters["ratio"] = median(ratios);
    st.counters["baseline_ns"] = median(base);
    st.counters["measured_ns"] = median(meas);
}

}  // namespace bench
