/*
 * Draws random numbers from two separate sources. The Random overloads and RandomInt use the
 * engine's generator, while GetRandomSet seeds a generator of its own from the local clock on each
 * call and leaves the engine's sequence untouched.
 */
#include <chrono>
#include <ctime>
#include <limits>
#include <random>
#include <string>

#include "platform/engine/Random.h"
#include "src/core/Error.h"
#include "src/util/Util.h"

namespace Orvex {

namespace {

// Equal bounds pass; only min above max throws.
void RequireOrdered(const char* op, long long min, long long max) {
    if (min > max)
        throw Error(std::string(op) + ": min " + std::to_string(min) + " is above max " +
                    std::to_string(max));
}

// The low 32 bits of the local time counted in 100-nanosecond ticks from 0001-01-01.
std::uint32_t LocalTimeSeed() {
    constexpr std::int64_t kTicksTo1970 = 621355968000000000;
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    ::localtime_r(&t, &local);
    const std::int64_t ticks =
        std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(
            now.time_since_epoch())
            .count();
    // The zone offset is in seconds, so one hour adds 3600 * 10000000 ticks. The cast keeps the
    // sum modulo 2^32, a span of about 429 seconds.
    return static_cast<std::uint32_t>(ticks + kTicksTo1970 +
                                      std::int64_t{local.tm_gmtoff} * 10000000);
}

}  // namespace

int Util::Random(int min, int max) {
    RequireOrdered("Random", min, max);
    return engine::Random::Range(min, max);
}

// Unlike the integer overload, this one passes the bounds on without checking their order.
float Util::Random(float min, float max) {
    return engine::Random::Range(min, max);
}

int Util::RandomInt(int min, int max) {
    RequireOrdered("RandomInt", min, max);
    // The engine's [min, max + 1) without forming max + 1, which overflows at INT_MAX.
    return engine::Random::RangeInclusive(min, max);
}

// Values are drawn independently, so duplicates can occur; a num of 0 gives an empty vector.
std::vector<int> Util::GetRandomSet(int num, int minValue, int maxValue) {
    if (num < 0) throw Error("GetRandomSet: num " + std::to_string(num) + " is negative");
    RequireOrdered("GetRandomSet", minValue, maxValue);
    std::vector<int> out;
    out.reserve(static_cast<std::size_t>(num));
    if (minValue == maxValue) {
        out.assign(static_cast<std::size_t>(num), minValue);
        return out;
    }
    std::mt19937 generator(LocalTimeSeed());
    // maxValue is excluded: 1 and 4 give 1, 2 or 3. Equal bounds must have returned earlier, as
    // the distribution would otherwise get an upper bound below its lower one.
    std::uniform_int_distribution<int> range(minValue, maxValue - 1);
    for (int i = 0; i < num; ++i) out.push_back(range(generator));
    return out;
}

}  // namespace Orvex
