#pragma once
// The shortcuts that tween a widget's colour, the widget being the tween's target (so that
// Tweens::Kill(&widget) stops them). As Tweens' own, they join the current world's running list
// at once; main thread only.

#include <memory>

#include "platform/engine/Math.h"
#include "platform/tween/Tweener.h"

namespace ui {
class Widget;
}

namespace tween {

struct WidgetTweens {
    static std::shared_ptr<ValueTweener<engine::Color>> Color(ui::Widget& w,
                                                              const engine::Color& to,
                                                              float duration);
    static std::shared_ptr<ValueTweener<float>> Fade(ui::Widget& w, float alpha, float duration);
};

}  // namespace tween
