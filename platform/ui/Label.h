#pragma once
// A text label: one UTF-8 text line drawn with a font size.

#include <string>

#include "platform/ui/Widget.h"

namespace ui {

class Label : public Widget {
public:
    const std::string& text() const { return m_text; }
    void SetText(std::string value);
    int fontSize() const { return m_fontSize; }
    void SetFontSize(int value);

    // Copies text, size and colour state from another label (used by instance copies).
    void CopyFrom(const Label& other);

    const char* TypeName() const override { return "Label"; }

private:
    std::string m_text;
    int m_fontSize = 20;
};

}  // namespace ui
