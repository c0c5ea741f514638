/*
 * Evaluates the easing curves at a quarter, half and three quarters of the way against a table of
 * expected values, then walks the enum by number to check both ends, input outside 0 to 1 and the
 * round trip through names. The table drives the first test and `tween::kEaseCount` the second, so
 * a new curve is covered by the second once the count includes it, but needs a row of its own for
 * the first.
 */
#include "platform/tween/Ease.h"

#include <gtest/gtest.h>

namespace {

using tween::Ease;

struct EaseCase {
    Ease ease;
    // Results at progress 0.25, 0.5 and 0.75. For the quadratic family the first is 0.25 * 0.25 =
    // 0.0625 going in, 1 - 0.75 * 0.75 = 0.4375 going out and 2 * 0.0625 = 0.125 for in-out.
    float at25, at50, at75;
};

// Values of the standard curves at fixed points (each family: in, out, in-out).
const EaseCase kCases[] = {
    {Ease::Linear, 0.25f, 0.5f, 0.75f},
    {Ease::InSine, 0.0761205f, 0.2928932f, 0.6173166f},
    {Ease::OutSine, 0.3826834f, 0.7071068f, 0.9238795f},
    {Ease::InOutSine, 0.1464466f, 0.5f, 0.8535534f},
    {Ease::InQuad, 0.0625f, 0.25f, 0.5625f},
    {Ease::OutQuad, 0.4375f, 0.75f, 0.9375f},
    {Ease::InOutQuad, 0.125f, 0.5f, 0.875f},
    {Ease::InCubic, 0.015625f, 0.125f, 0.421875f},
    {Ease::OutCubic, 0.578125f, 0.875f, 0.984375f},
    {Ease::InOutCubic, 0.0625f, 0.5f, 0.9375f},
    {Ease::InQuart, 0.00390625f, 0.0625f, 0.31640625f},
    {Ease::OutQuart, 0.68359375f, 0.9375f, 0.99609375f},
    {Ease::InOutQuart, 0.03125f, 0.5f, 0.96875f},
    {Ease::InQuint, 0.0009765625f, 0.03125f, 0.2373046875f},
    {Ease::OutQuint, 0.7626953f, 0.96875f, 0.9990234f},
    {Ease::InOutQuint, 0.015625f, 0.5f, 0.984375f},
    {Ease::InExpo, 0.0055243f, 0.03125f, 0.1767767f},
    {Ease::OutExpo, 0.8232233f, 0.96875f, 0.9944757f},
    {Ease::InOutExpo, 0.015625f, 0.5f, 0.984375f},
    {Ease::InCirc, 0.0317541f, 0.1339746f, 0.3385622f},
    {Ease::OutCirc, 0.6614378f, 0.8660254f, 0.9682459f},
    {Ease::InOutCirc, 0.0669873f, 0.5f, 0.9330127f},
    {Ease::InBack, -0.0641365f, -0.0876975f, 0.1825903f},
    {Ease::OutBack, 0.8174097f, 1.0876975f, 1.0641365f},
    {Ease::InOutBack, -0.0996818f, 0.5f, 1.0996818f},
    {Ease::InElastic, -0.0055243f, -0.015625f, 0.0883883f},
    {Ease::OutElastic, 0.9116117f, 1.015625f, 1.0055243f},
    {Ease::InBounce, 0.0273438f, 0.234375f, 0.5273438f},
    {Ease::OutBounce, 0.4726562f, 0.765625f, 0.9726562f},
    {Ease::InOutBounce, 0.1171875f, 0.5f, 0.8828125f},
};

TEST(Ease, EveryCurveAtFixedPoints) {
    for (const EaseCase& c : kCases) {
        SCOPED_TRACE(std::string(tween::EaseName(c.ease)));
        EXPECT_NEAR(tween::Evaluate(c.ease, 0.25f), c.at25, 2e-4f);
        EXPECT_NEAR(tween::Evaluate(c.ease, 0.5f), c.at50, 2e-4f);
        EXPECT_NEAR(tween::Evaluate(c.ease, 0.75f), c.at75, 2e-4f);
    }
}

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOneExactly) {
    for (int i = 0; i < tween::kEaseCount; ++i) {
        // The cast covers the curves only while the enum values run from 0 without gaps.
        auto e = static_cast<Ease>(i);
        SCOPED_TRACE(std::string(tween::EaseName(e)));
        EXPECT_EQ(tween::Evaluate(e, 0), 0.0f);
        EXPECT_EQ(tween::Evaluate(e, 1), 1.0f);
        // Progress outside 0 to 1 is held at the nearer end.
        EXPECT_EQ(tween::Evaluate(e, -0.5f), 0.0f);
        EXPECT_EQ(tween::Evaluate(e, 1.5f), 1.0f);
        // Every name reads back to its curve.
        EXPECT_EQ(tween::EaseFromName(tween::EaseName(e)), e);
    }
    // Names are matched by case, and an unknown or empty one gives an empty optional, not a
    // default curve.
    EXPECT_FALSE(tween::EaseFromName("outquad").has_value());
    EXPECT_FALSE(tween::EaseFromName("").has_value());
}

}  // namespace
