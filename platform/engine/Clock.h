#pragma once
// Where the frame loop takes its time from. The runner uses the real clock; tests and `--fast`
// runs use a manual clock that moves only when told to.

#include <chrono>

namespace engine {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since an arbitrary start, never decreasing.
    virtual double Now() const = 0;
};

class RealClock final : public Clock {
public:
    double Now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

class ManualClock final : public Clock {
public:
    double Now() const override { return m_now; }
    void Advance(double seconds) { m_now += seconds; }

private:
    double m_now = 0;
};

}  // namespace engine
