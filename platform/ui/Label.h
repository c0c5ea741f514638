#pragma once
// A text label: UTF-8 text (CJK included) in a font and size, with a colour or a vertical
// gradient, a style, an effect, an alignment and a rule for text that does not fit its size.
// Lines break at "\n" only.

#include <memory>
#include <string>
#include <vector>

#include "platform/display/types/DrawList.h"
#include "platform/ui/Widget.h"

namespace engine {
class Asset;
}

namespace ui {

enum class Alignment { Left, Center, Right };
enum class Overflow {
    ShrinkContent,  // the font size shrinks until the text fits the widget
    ClampContent,   // what does not fit is cut off (characters past the width, lines past
                    // the height)
    ResizeFreely,   // the widget takes the size of the text
    ResizeHeight,   // the width stays, the height follows the lines
};

class Label : public Widget {
public:
    const std::string& text() const { return m_text; }
    void SetText(std::string value);
    int fontSize() const { return m_fontSize; }
    void SetFontSize(int value);
    // A font file path (empty: the display's default font, which covers CJK).
    const std::string& font() const { return m_font; }
    void SetFont(std::string path);
    // A font asset from a package; its file path becomes the font. Kept alive by the label.
    void SetFontAsset(std::shared_ptr<const engine::Asset> asset, std::string path);

    display::FontStyle fontStyle() const { return m_style; }
    void SetFontStyle(display::FontStyle value);
    display::TextEffect effectStyle() const { return m_effect; }
    void SetEffectStyle(display::TextEffect value);
    engine::Color effectColor{0, 0, 0, 1};
    float effectDistance = 1;

    bool applyGradient() const { return m_gradient; }
    void SetApplyGradient(bool value);
    engine::Color gradientTop{1, 1, 1, 1};
    engine::Color gradientBottom{0.7f, 0.7f, 0.7f, 1};

    Alignment alignment() const { return m_alignment; }
    void SetAlignment(Alignment value);
    Overflow overflow() const { return m_overflow; }
    void SetOverflow(Overflow value);
    int spacingY = 0;  // extra space between lines

    // The text laid out for the widget's size: its lines and the font size used (smaller than
    // fontSize() when shrunk). Resizing overflows update the widget's size here.
    struct Layout {
        std::vector<std::string> lines;
        std::vector<float> widths;
        int size = 0;
    };
    Layout ProcessText();
    // The layout of the last draw (or ProcessText).
    const Layout& processed() const { return m_layout; }

    std::string MaterialKey() const override { return "font:" + m_font; }
    void PrepareDraw() override { ProcessText(); }
    void Fill(Painter& painter) const override;

    void CopyFrom(const Label& other);

    const char* TypeName() const override { return "Label"; }

private:
    std::string m_text;
    int m_fontSize = 20;
    std::string m_font;
    std::shared_ptr<const engine::Asset> m_fontAsset;
    display::FontStyle m_style = display::FontStyle::Normal;
    display::TextEffect m_effect = display::TextEffect::None;
    bool m_gradient = false;
    Alignment m_alignment = Alignment::Center;
    Overflow m_overflow = Overflow::ResizeFreely;
    Layout m_layout;
    unsigned long long m_layoutRevision = ~0ull;
};

}  // namespace ui
