#include "platform/ui/Widget.h"

namespace ui {

void Widget::SetColor(const engine::Color& value) {
    if (!set_original_color) {
        original_color = m_color;
        set_original_color = true;
    }
    if (m_color == value) return;
    m_color = value;
    Touch();
}

void Widget::CopyWidgetState(const Widget& from) {
    m_color = from.m_color;
    original_color = from.original_color;
    set_original_color = from.set_original_color;
    Touch();
}

}  // namespace ui
