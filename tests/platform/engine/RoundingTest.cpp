/*
 * Checks that engine::RoundHalfToEven gives the same answer for each input under four
 * floating-point rounding modes.
 */
#include "platform/engine/Math.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>

namespace {

TEST(Rounding, HalvesGoToEvenWhateverTheRoundingMode) {
    // 0.49999999999999994 catches adding 0.5 and flooring, which gives 1.
    struct Case {
        double value, rounded;
    } const cases[] = {
        {4.5, 4}, {-2.5, -2}, {5.5, 6}, {-0.5, 0},  {0.49999999999999994, 0},
        {2.6, 3}, {-2.6, -3}, {7, 7},   {-3.5, -4}, {4503599627370497.0, 4503599627370497.0}};
    const int previous = std::fegetround();
    for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        std::fesetround(mode);
        for (const Case& c : cases) {
            const double got = engine::RoundHalfToEven(c.value);
            // The mode is thread-wide state, so it is put back before gtest compares and prints.
            std::fesetround(previous);
            EXPECT_EQ(got, c.rounded) << c.value << " in mode " << mode;
            std::fesetround(mode);
        }
    }
    std::fesetround(previous);
    EXPECT_TRUE(std::isnan(engine::RoundHalfToEven(std::nan(""))));
    EXPECT_EQ(engine::RoundHalfToEven(-INFINITY), -INFINITY);
}

}  // namespace
