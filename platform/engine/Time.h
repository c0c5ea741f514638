#pragma once
// The clocks of the current world, as game code reads them.

namespace engine {

struct TimeState {
    double time = 0;       // scaled game time at the start of this frame
    double deltaTime = 0;  // scaled, capped at maximumDeltaTime
    double unscaledTime = 0;
    double unscaledDeltaTime = 0;
    double realtimeSinceStartup = 0;  // from the clock, not frame-quantised
    double fixedTime = 0;
    double fixedDeltaTime = 0.02;
    double maximumDeltaTime = 1.0 / 3.0;
    double timeScale = 1;
    long long frameCount = 0;
};

class Time {
public:
    static double time();
    static double deltaTime();
    static double unscaledTime();
    static double unscaledDeltaTime();
    static double realtimeSinceStartup();
    static double fixedDeltaTime();
    static double timeScale();
    static void SetTimeScale(double scale);
    static long long frameCount();
};

}  // namespace engine
