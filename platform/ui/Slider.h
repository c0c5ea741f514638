#pragma once
// A slider or progress bar: a value from 0 to 1 drawn as the filled part of a bar. Listeners
// hear every change of the value (not a set to the same value).

#include <functional>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/ui/Widget.h"

namespace ui {

class Slider : public Widget {
public:
    float value() const { return m_value; }
    // Clamps to [0, 1]; a value that is not a number counts as 0. Main thread.
    void SetValue(float v);

    // The bar's size in UI units (informational for displays).
    engine::Vector2 size{200, 20};

    // Called after each change with the new value, in the order added.
    using ChangeCallback = std::function<void(float)>;
    void AddOnChange(ChangeCallback callback) { m_onChange.push_back(std::move(callback)); }
    // Empties the callback list; true when there was a list to empty.
    bool RemoveAllOnChange();

    void CopyFrom(const Slider& other);

    const char* TypeName() const override { return "Slider"; }

private:
    float m_value = 0;
    std::vector<ChangeCallback> m_onChange;
};

}  // namespace ui
