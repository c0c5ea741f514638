#include "platform/engine/Random.h"

#include <algorithm>
#include <mutex>
#include <random>
#include <stdexcept>

namespace engine {

namespace {

struct Shared {
    std::mutex mutex;
    std::mt19937 generator{std::random_device{}()};
};

Shared& Generator() {
    static Shared shared;
    return shared;
}

// 24 random bits spread over [0, 1] with both ends reachable: a float has 24 bits of mantissa,
// so every result is exact.
float UnitInclusive(std::mt19937& g) {
    return static_cast<float>(g() >> 8) / static_cast<float>((1u << 24) - 1u);
}

}  // namespace

int Random::Range(int min, int max) {
    if (min > max) throw std::invalid_argument("Random range: min is above max");
    if (min == max) return min;
    Shared& s = Generator();
    std::lock_guard lock(s.mutex);
    return std::uniform_int_distribution<int>(min, max - 1)(s.generator);
}

int Random::RangeInclusive(int min, int max) {
    if (min > max) throw std::invalid_argument("Random range: min is above max");
    Shared& s = Generator();
    std::lock_guard lock(s.mutex);
    return std::uniform_int_distribution<int>(min, max)(s.generator);
}

float Random::Range(float min, float max) {
    Shared& s = Generator();
    std::lock_guard lock(s.mutex);
    const float u = UnitInclusive(s.generator);
    // In double so that a range as wide as the float type does not overflow; clamped because
    // the product may round a hair past either end.
    const double v = static_cast<double>(min) + (static_cast<double>(max) - min) * u;
    return std::clamp(static_cast<float>(v), std::min(min, max), std::max(min, max));
}

float Random::Value() {
    return Range(0.0f, 1.0f);
}

void Random::InitState(std::uint32_t seed) {
    Shared& s = Generator();
    std::lock_guard lock(s.mutex);
    s.generator.seed(seed);
}

}  // namespace engine
