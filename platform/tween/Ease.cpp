/*
 * Turns linear tween progress into eased progress, and converts between curves and their names.
 * Evaluate settles both ends itself and passes what lies between to the Tweeny formula chosen by a
 * switch. The two name functions share one table indexed by the enum's numeric value, so a name
 * that EaseName gives out leads EaseFromName back to the same curve.
 */
#include "platform/tween/Ease.h"

#include <tweeny/easing.h>
#include <array>

namespace tween {

namespace {

using E = tweeny::easing;

template <class Curve>
float Run(float t) {
    // Start 0 and end 1 make the library's interpolated value the eased fraction itself, which a
    // caller can scale to its own range.
    return Curve::template run<float>(t, 0.0f, 1.0f);
}

// The order must match the enumerators of Ease, since position is the only link: index 5 is both
// Ease::OutQuad and "OutQuad". A surplus name fails to compile, but a forgotten one only leaves an
// empty view at the end.
constexpr std::array<std::string_view, kEaseCount> kNames = {
    "Linear",    "InSine",     "OutSine",    "InOutSine",    "InQuad",    "OutQuad",    "InOutQuad",
    "InCubic",   "OutCubic",   "InOutCubic", "InQuart",      "OutQuart",  "InOutQuart", "InQuint",
    "OutQuint",  "InOutQuint", "InExpo",     "OutExpo",      "InOutExpo", "InCirc",     "OutCirc",
    "InOutCirc", "InElastic",  "OutElastic", "InOutElastic", "InBack",    "OutBack",    "InOutBack",
    "InBounce",  "OutBounce",  "InOutBounce"};

}  // namespace

float Evaluate(Ease ease, float t) {
    // Cutting off both ends here keeps rounding in a curve's formula from shifting a tween's first
    // or last value. A NaN passes both tests and reaches the switch.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return Run<E::sinusoidalInEasing>(t);
        case Ease::OutSine:
            return Run<E::sinusoidalOutEasing>(t);
        case Ease::InOutSine:
            return Run<E::sinusoidalInOutEasing>(t);
        case Ease::InQuad:
            return Run<E::quadraticInEasing>(t);
        case Ease::OutQuad:
            return Run<E::quadraticOutEasing>(t);
        case Ease::InOutQuad:
            return Run<E::quadraticInOutEasing>(t);
        case Ease::InCubic:
            return Run<E::cubicInEasing>(t);
        case Ease::OutCubic:
            return Run<E::cubicOutEasing>(t);
        case Ease::InOutCubic:
            return Run<E::cubicInOutEasing>(t);
        case Ease::InQuart:
            return Run<E::quarticInEasing>(t);
        case Ease::OutQuart:
            return Run<E::quarticOutEasing>(t);
        case Ease::InOutQuart:
            return Run<E::quarticInOutEasing>(t);
        case Ease::InQuint:
            return Run<E::quinticInEasing>(t);
        case Ease::OutQuint:
            return Run<E::quinticOutEasing>(t);
        case Ease::InOutQuint:
            return Run<E::quinticInOutEasing>(t);
        case Ease::InExpo:
            return Run<E::exponentialInEasing>(t);
        case Ease::OutExpo:
            return Run<E::exponentialOutEasing>(t);
        case Ease::InOutExpo:
            return Run<E::exponentialInOutEasing>(t);
        case Ease::InCirc:
            return Run<E::circularInEasing>(t);
        case Ease::OutCirc:
            return Run<E::circularOutEasing>(t);
        case Ease::InOutCirc:
            return Run<E::circularInOutEasing>(t);
        case Ease::InElastic:
            return Run<E::elasticInEasing>(t);
        case Ease::OutElastic:
            return Run<E::elasticOutEasing>(t);
        case Ease::InOutElastic:
            return Run<E::elasticInOutEasing>(t);
        case Ease::InBack:
            return Run<E::backInEasing>(t);
        case Ease::OutBack:
            return Run<E::backOutEasing>(t);
        case Ease::InOutBack:
            return Run<E::backInOutEasing>(t);
        case Ease::InBounce:
            return Run<E::bounceInEasing>(t);
        case Ease::OutBounce:
            return Run<E::bounceOutEasing>(t);
        case Ease::InOutBounce:
            return Run<E::bounceInOutEasing>(t);
    }
    // Reached only by a value outside the enumerators, such as a cast integer, which then eases
    // linearly.
    return t;
}

std::string_view EaseName(Ease ease) {
    // A negative value becomes a huge unsigned index, so the one bound test below covers both
    // sides and yields an empty view.
    auto i = static_cast<std::size_t>(ease);
    return i < kNames.size() ? kNames[i] : std::string_view{};
}

std::optional<Ease> EaseFromName(std::string_view name) {
    // The match is exact and case-sensitive: "outquad" finds nothing.
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<Ease>(i);
    return std::nullopt;
}

}  // namespace tween
