/*
 * Holds a value from 0 to 1 and shows it through a foreground widget or by painting two
 * rectangles. SetValue is the way in: it cleans and snaps the input, stores it, updates the
 * foreground and only then tells the listeners. UpdateForeground and Fill both ask
 * ResolveForeground, so exactly one of the two ways of showing the value applies.
 */
#include "platform/ui/ProgressBar.h"

#include <cmath>

#include "platform/engine/SceneObject.h"
#include "platform/ui/Painter.h"
#include "platform/ui/Sprite.h"

namespace ui {

void ProgressBar::SetValue(float v) {
    // Must come before the clamp: NaN fails both comparisons there and would pass through, and it
    // never equals m_value, so each call would count as a change.
    if (std::isnan(v)) v = 0;
    v = v < 0 ? 0 : (v > 1 ? 1 : v);
    if (numberOfSteps > 1) {
        const float steps = static_cast<float>(numberOfSteps - 1);
        // With 5 steps there are 4 gaps: 0.3 * 4 = 1.2 rounds to 1, giving 0.25.
        v = std::round(v * steps) / steps;
    }
    if (v == m_value) return;
    m_value = v;
    Touch();
    UpdateForeground();
    // A listener may add listeners; iterate over what was there when the change happened.
    const std::size_t n = m_onChange.size();
    // The second bound matters when a callback calls RemoveAllOnChange: the list is then shorter
    // than n and the loop ends.
    for (std::size_t i = 0; i < n && i < m_onChange.size(); ++i)
        if (m_onChange[i]) {
            auto callback = m_onChange[i];  // it may empty the list
            callback(m_value);
        }
}

bool ProgressBar::RemoveAllOnChange() {
    m_onChange.clear();
    return true;
}

void ProgressBar::SetForeground(Widget* widget) {
    m_foreground = engine::Handle<Widget>(widget);
    // Forgets the old widget's full size, so that the new one is measured in UpdateForeground.
    m_foregroundFull = -1;
    UpdateForeground();
}

// The handle caches the lookup. While it yields no widget, each call searches the path again, so a
// child added later is still found.
Widget* ProgressBar::ResolveForeground() const {
    if (Widget* fg = m_foreground.Get()) return fg;
    if (foregroundPath.empty()) return nullptr;
    if (engine::Transform* t = GetTransform().Find(foregroundPath))
        m_foreground = engine::Handle<Widget>(t->GetSceneObject().GetComponent<Widget>());
    return m_foreground.Get();
}

void ProgressBar::UpdateForeground() {
    Widget* fg = ResolveForeground();
    if (!fg) return;
    if (auto* sprite = dynamic_cast<BasicSprite*>(fg);
        sprite && sprite->type() == SpriteType::Filled) {
        sprite->SetFillAmount(m_value);
        return;
    }
    const bool horizontal =
        fillDirection == FillDirection::LeftToRight || fillDirection == FillDirection::RightToLeft;
    // Measured once, before the first resize, because later sizes are already scaled: a 200 wide
    // widget becomes 50 at value 0.25 and must return to 200 at value 1.
    if (m_foregroundFull < 0) m_foregroundFull = horizontal ? fg->width() : fg->height();
    const int size = static_cast<int>(std::lround(static_cast<float>(m_foregroundFull) * m_value));
    if (horizontal)
        fg->SetWidth(size);
    else
        fg->SetHeight(size);
}

void ProgressBar::Fill(Painter& painter) const {
    // With a foreground widget the bar paints nothing itself, not even the background.
    if (ResolveForeground()) return;
    const LocalRect r = LocalBounds();
    painter.Solid(r, backgroundColor);
    LocalRect f = r;
    switch (fillDirection) {
        case FillDirection::LeftToRight:
            f.xMax = r.xMin + r.Width() * m_value;
            break;
        case FillDirection::RightToLeft:
            f.xMin = r.xMax - r.Width() * m_value;
            break;
        case FillDirection::BottomToTop:
            f.yMax = r.yMin + r.Height() * m_value;
            break;
        case FillDirection::TopToBottom:
            f.yMin = r.yMax - r.Height() * m_value;
            break;
    }
    painter.Solid(f, color());
}

// Stores the value without SetValue, so no listener is called and no foreground is resized here.
// The listeners and the foreground handle are not copied.
void ProgressBar::CopyFrom(const ProgressBar& other) {
    CopyWidgetState(other);
    m_value = other.m_value;
    fillDirection = other.fillDirection;
    numberOfSteps = other.numberOfSteps;
    backgroundColor = other.backgroundColor;
    foregroundPath = other.foregroundPath;
}

}  // namespace ui
