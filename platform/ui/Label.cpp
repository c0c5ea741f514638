#include "platform/ui/Label.h"

#include <utility>

namespace ui {

void Label::SetText(std::string value) {
    if (m_text == value) return;
    m_text = std::move(value);
    Touch();
}

void Label::SetFontSize(int value) {
    if (m_fontSize == value) return;
    m_fontSize = value;
    Touch();
}

void Label::CopyFrom(const Label& other) {
    CopyWidgetState(other);
    m_text = other.m_text;
    m_fontSize = other.m_fontSize;
}

}  // namespace ui
