#pragma once
// The engine-wide random generator that game code draws from. One generator for the process,
// seeded from the system's entropy source on first use; InitState makes a run repeatable.
// Meant for the main thread; calls are serialised by the generator's own lock all the same.

#include <cstdint>

namespace engine {

class Random {
public:
    // Uniform integer in [min, max), max excluded. An empty range (min == max) gives min; throws
    // std::invalid_argument when min > max.
    static int Range(int min, int max);
    // Uniform integer in [min, max], both included (also for max == INT_MAX); throws
    // std::invalid_argument when min > max.
    static int RangeInclusive(int min, int max);
    // Uniform float in [min, max], both ends included (an inverted pair gives a value in
    // [max, min]).
    static float Range(float min, float max);
    // Uniform float in [0, 1], both ends included.
    static float Value();
    // Reseeds the shared generator.
    static void InitState(std::uint32_t seed);
};

}  // namespace engine
