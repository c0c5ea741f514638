/*
 * Makes and starts value tweens that read and write a widget's colour through lambdas holding its
 * plain address, so the widget must exist while they can run. The target is set before Start, as
 * in the transform shortcuts.
 */
#include "platform/tween/ui/WidgetTweens.h"

#include "platform/tween/Tweens.h"
#include "platform/ui/Widget.h"

namespace tween {

std::shared_ptr<ValueTweener<engine::Color>> WidgetTweens::Color(ui::Widget& w,
                                                                 const engine::Color& to,
                                                                 float duration) {
    ui::Widget* p = &w;
    auto tw = std::make_shared<ValueTweener<engine::Color>>(
        FunctionAccess<engine::Color>{[p] { return p->color(); },
                                      [p](const engine::Color& c) { p->SetColor(c); }},
        to, duration);
    tw->SetTarget(w);
    return Tweens::Start(std::move(tw));
}

std::shared_ptr<ValueTweener<float>> WidgetTweens::Fade(ui::Widget& w, float alpha,
                                                        float duration) {
    ui::Widget* p = &w;
    auto tw = std::make_shared<ValueTweener<float>>(
        FunctionAccess<float>{[p] { return p->color().a; },
                              [p](const float& a) {
                                  // The colour is read again on each write and only its alpha
                                  // replaced, so red, green and blue changed elsewhere during the
                                  // fade are kept.
                                  engine::Color c = p->color();
                                  c.a = a;
                                  p->SetColor(c);
                              }},
        alpha, duration);
    tw->SetTarget(w);
    return Tweens::Start(std::move(tw));
}

}  // namespace tween
