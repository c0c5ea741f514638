#pragma once
// A ratio that survives a noisy machine: each benchmark iteration times the baseline and the
// measured code back to back (in alternating order), and the reported figure is the median of
// the per-iteration ratios. A slow stretch of minutes then hits both sides of every pair
// instead of whichever benchmark happened to run in it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

namespace bench {

// What a paired run reports: the names of its two time counters, the unit they are in (as
// nanoseconds per unit: 1e6 for milliseconds, or the calls of one run for nanoseconds per
// call), and what the benchmark is skipped with when a side fails.
struct PairedCounters {
    const char* baseline = "baseline_ns";
    const char* measured = "measured_ns";
    double nanosecondsPerUnit = 1;
    const char* baselineFailed = "the baseline failed";
    const char* measuredFailed = "the measured code failed";
};

// Like PairedRatio, for sides whose runs need untimed work of their own (setup before the
// clock starts, waiting for cleanup after it stops) or can fail: `baseline()` and `measured()`
// each return the std::chrono duration they took, or std::nullopt when they failed, which
// skips the benchmark with the side's message. `prepare()` runs before each pair, untimed.
// Reports counters "ratio" (median of measured/baseline) and the medians of each side's time.
// The measured side's time is also the iteration's manual time, which only counts for a
// benchmark that uses UseManualTime.
template <class Prepare, class Baseline, class Measured>
void SelfTimedPairedRatio(benchmark::State& st, const PairedCounters& counters, Prepare&& prepare,
                          Baseline&& baseline, Measured&& measured) {
    auto nanoseconds = [](const auto& took) -> std::optional<double> {
        if (!took) return std::nullopt;
        return std::chrono::duration<double, std::nano>(*took).count();
    };
    std::vector<double> ratios, base, meas;
    bool measuredFirst = false;
    for (auto _ : st) {
        prepare();
        std::optional<double> b, m;
        if (measuredFirst) {
            m = nanoseconds(measured());
            b = nanoseconds(baseline());
        } else {
            b = nanoseconds(baseline());
            m = nanoseconds(measured());
        }
        measuredFirst = !measuredFirst;
        if (!b || !m) {
            st.SkipWithError(!b ? counters.baselineFailed : counters.measuredFailed);
            break;
        }
        st.SetIterationTime(*m / 1e9);
        ratios.push_back(*m / *b);
        base.push_back(*b / counters.nanosecondsPerUnit);
        meas.push_back(*m / counters.nanosecondsPerUnit);
    }
    auto median = [](std::vector<double>& v) {
        if (v.empty()) return 0.0;
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    st.counters["ratio"] = median(ratios);
    st.counters[counters.baseline] = median(base);
    st.counters[counters.measured] = median(meas);
}

template <class Baseline, class Measured>
void SelfTimedPairedRatio(benchmark::State& st, const PairedCounters& counters, Baseline&& baseline,
                          Measured&& measured) {
    SelfTimedPairedRatio(
        st, counters, [] {}, baseline, measured);
}

// Runs `baseline()` and `measured()` once per iteration; reports counters "ratio" (median of
// measured/baseline), "baseline_ns" and "measured_ns" (medians per call, each side doing
// `callsPerRun` calls per run).
template <class Baseline, class Measured>
void PairedRatio(benchmark::State& st, int callsPerRun, Baseline&& baseline, Measured&& measured) {
    auto timed = [](auto& f) {
        return [&f] {
            const auto t0 = std::chrono::steady_clock::now();
            f();
            return std::optional(std::chrono::steady_clock::now() - t0);
        };
    };
    SelfTimedPairedRatio(st, {.nanosecondsPerUnit = static_cast<double>(callsPerRun)},
                         timed(baseline), timed(measured));
}

}  // namespace bench
