#pragma once
// A progress bar: a value from 0 to 1 shown as the filled part of a bar. With a foreground widget
// the bar drives that widget (a filled sprite's fill amount, or else its size along the fill
// direction); without one it draws itself: a background in backgroundColor and the filled part in
// its colour. Listeners hear every change of the value (not a set to the same value).

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/ui/Widget.h"

namespace ui {

enum class FillDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class ProgressBar : public Widget {
public:
    float value() const { return m_value; }
    // Clamps to [0, 1] (and to the steps when numberOfSteps > 1); a value that is not a number
    // counts as 0. Calls the change callbacks when the value changed. Main thread.
    void SetValue(float v);

    FillDirection fillDirection = FillDirection::LeftToRight;
    // 0 or 1: continuous; n > 1: the value snaps to n evenly spaced steps.
    int numberOfSteps = 0;
    engine::Color backgroundColor{0.15f, 0.15f, 0.15f, 0.8f};
    // The widget that shows the filled part, or none (the bar draws itself).
    Widget* foreground() const { return m_foreground.Get(); }
    void SetForeground(Widget* widget);
    // Or named by its path below the bar ("fg", "bar/fill"), found on first use, so that copies
    // of a template find their own child.
    std::string foregroundPath;

    // Called after each change with the new value, in the order added. A callback added by a
    // callback runs from the next change on.
    using ChangeCallback = std::function<void(float)>;
    void AddOnChange(ChangeCallback callback) { m_onChange.push_back(std::move(callback)); }
    // Empties the whole callback list; true when there was a list to empty (there always is).
    bool RemoveAllOnChange();
    std::size_t OnChangeCount() const { return m_onChange.size(); }

    void Fill(Painter& painter) const override;

    void CopyFrom(const ProgressBar& other);

    const char* TypeName() const override { return "ProgressBar"; }

protected:
    void UpdateForeground();

private:
    float m_value = 0;
    std::vector<ChangeCallback> m_onChange;
    Widget* ResolveForeground() const;
    mutable engine::Handle<Widget> m_foreground;
    int m_foregroundFull = -1;  // the foreground's size at value 1, taken on first use
};

}  // namespace ui
