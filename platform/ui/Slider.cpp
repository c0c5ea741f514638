#include "platform/ui/Slider.h"

#include <cmath>

namespace ui {

void Slider::SetValue(float v) {
    if (std::isnan(v)) v = 0;
    v = v < 0 ? 0 : (v > 1 ? 1 : v);
    if (v == m_value) return;
    m_value = v;
    Touch();
    // A listener may add listeners; iterate over what was there when the change happened.
    const std::size_t n = m_onChange.size();
    for (std::size_t i = 0; i < n && i < m_onChange.size(); ++i)
        if (m_onChange[i]) m_onChange[i](m_value);
}

bool Slider::RemoveAllOnChange() {
    m_onChange.clear();
    return true;
}

void Slider::CopyFrom(const Slider& other) {
    CopyWidgetState(other);
    m_value = other.m_value;
    size = other.size;
}

}  // namespace ui
