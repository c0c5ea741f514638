#pragma once
// Easing curves by their standard names. A curve maps the linear progress of a tween, 0 at its
// start and 1 at its end, to the eased progress; overshooting curves (back, elastic) leave
// [0, 1] in between.

#include <optional>
#include <string_view>

namespace tween {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
};

inline constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

// The eased progress at `t`. Exactly 0 at t <= 0 and exactly 1 at t >= 1 for every curve, so
// that a tween starts at its start value and ends on its end value.
float Evaluate(Ease ease, float t);

// "Linear", "OutQuad", ...; the names scripts and scene templates use.
std::string_view EaseName(Ease ease);
std::optional<Ease> EaseFromName(std::string_view name);

}  // namespace tween
