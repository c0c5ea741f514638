/*
 * Lays text out into lines with measured widths, then emits one text run for each line that is not
 * empty. The setters call Touch only when a value really changes, and ProcessText reuses its
 * layout while Revision() stays the same. Fill is const and reads the stored layout as it is, so
 * ProcessText has to run first, which PrepareDraw does. Colours, effect distance and the painter's
 * scale are applied in Fill and play no part in the layout.
 */
#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/ui/Painter.h"
#include "platform/ui/TextMeasure.h"

namespace ui {

namespace {

// Gives at least one line: an empty text yields one empty line, and "a\n" yields "a" and an empty
// line.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace

void Label::SetText(std::string value) {
    if (m_text == value) return;
    m_text = std::move(value);
    Touch();
}

void Label::SetFontSize(int value) {
    // Clamped before the comparison, so asking for 0 on a label of size 1 counts as no change.
    value = std::max(1, value);
    if (m_fontSize == value) return;
    m_fontSize = value;
    Touch();
}

void Label::SetFont(std::string path) {
    if (m_font == path) return;
    m_font = std::move(path);
    m_fontAsset.reset();
    Touch();
}

void Label::SetFontAsset(std::shared_ptr<const engine::Asset> asset, std::string path) {
    // SetFont drops the held asset when the path changes, so the new asset must be stored after
    // it.
    SetFont(std::move(path));
    m_fontAsset = std::move(asset);
}

void Label::SetFontStyle(display::FontStyle value) {
    if (m_style == value) return;
    m_style = value;
    Touch();
}

void Label::SetEffectStyle(display::TextEffect value) {
    if (m_effect == value) return;
    m_effect = value;
    Touch();
}

void Label::SetApplyGradient(bool value) {
    if (m_gradient == value) return;
    m_gradient = value;
    Touch();
}

void Label::SetAlignment(Alignment value) {
    if (m_alignment == value) return;
    m_alignment = value;
    Touch();
}

void Label::SetOverflow(Overflow value) {
    if (m_overflow == value) return;
    m_overflow = value;
    Touch();
}

Label::Layout Label::ProcessText() {
    if (m_layoutRevision == Revision()) return m_layout;
    Layout layout;
    layout.lines = SplitLines(m_text);
    layout.size = m_fontSize;
    // Refills widths with one entry per line and returns the widest. Fill indexes widths by line
    // number, so this must run again whenever the lines or the size change.
    auto measure = [&](int size) {
        layout.widths.clear();
        float widest = 0;
        for (const auto& line : layout.lines) {
            layout.widths.push_back(MeasureText(line, m_font, size, m_style).x);
            widest = std::max(widest, layout.widths.back());
        }
        return widest;
    };
    // Spacing counts only between lines: 3 lines of size 20 with spacingY 4 take 60 + 8 = 68.
    auto blockHeight = [&](int size, std::size_t lines) {
        return static_cast<float>(lines) * static_cast<float>(size) +
               static_cast<float>(lines > 0 ? lines - 1 : 0) * static_cast<float>(spacingY);
    };
    float widest = measure(layout.size);
    const float w = static_cast<float>(width()), h = static_cast<float>(height());
    switch (m_overflow) {
        case Overflow::ResizeFreely:
            // Rounded up so that the widget is not narrower or lower than its text: a width of
            // 100.2 gives 101.
            SetDimensions(
                static_cast<int>(std::ceil(widest)),
                static_cast<int>(std::ceil(blockHeight(layout.size, layout.lines.size()))));
            break;
        case Overflow::ResizeHeight:
            SetHeight(static_cast<int>(std::ceil(blockHeight(layout.size, layout.lines.size()))));
            break;
        case Overflow::ShrinkContent:
            while (layout.size > 1 &&
                   (widest > w || blockHeight(layout.size, layout.lines.size()) > h)) {
                // Jump close to the fitting size, then step down to be exact.
                const float fit = std::min(widest > 0 ? w / widest : 1.0f,
                                           h / blockHeight(layout.size, layout.lines.size()));
                const int next = static_cast<int>(static_cast<float>(layout.size) * fit);
                // The upper bound takes off at least 1 per pass, so the loop ends, at size 1 if
                // nothing larger fits. For size 20, width 100 and a widest line of 150 with height
                // to spare, fit is 0.67 and the next size 13.
                layout.size = std::clamp(next, 1, layout.size - 1);
                widest = measure(layout.size);
            }
            break;
        case Overflow::ClampContent: {
            // Drops lines from the end but keeps the first even when it is too tall. Three lines
            // of size 20 without spacing need 60, so a height of 50 keeps two.
            std::size_t keep = layout.lines.size();
            while (keep > 1 && blockHeight(layout.size, keep) > h) --keep;
            layout.lines.resize(keep);
            for (auto& line : layout.lines) {
                if (MeasureText(line, m_font, layout.size, m_style).x <= w) continue;
                const auto starts = CharacterStarts(line);
                // Shortens the line a character at a time until it fits. The cut falls on a
                // character's start, so no multi-byte character is split; a width too small for
                // the first character leaves an empty line.
                std::size_t n = starts.size() - 1;
                while (n > 0 && MeasureText(std::string_view(line).substr(0, starts[n]), m_font,
                                            layout.size, m_style)
                                        .x > w)
                    --n;
                line.resize(starts[n]);
            }
            // The cut lines need new widths, or centred and right-aligned text would be placed by
            // the old ones.
            measure(layout.size);
            break;
        }
    }
    m_layout = std::move(layout);
    // Read again rather than kept from the start, because the resizing cases above may have
    // changed it.
    m_layoutRevision = Revision();
    return m_layout;
}

void Label::Fill(Painter& painter) const {
    const LocalRect bounds = LocalBounds();
    const Layout& layout = m_layout;
    if (layout.lines.empty()) return;
    const float lineStep = static_cast<float>(layout.size + spacingY);
    // The last line has no spacing after it, so this equals the height ProcessText worked out.
    const float block =
        static_cast<float>(layout.lines.size()) * lineStep - static_cast<float>(spacingY);
    // The pivot's row places the block: top, middle or bottom of the widget.
    const float pivotY = PivotOffset().y;
    float top = bounds.yMax;
    // Half the block goes above the widget's middle: bounds from -50 to 50 and a block of 40 give
    // a top of 20, with the text ending at -20.
    if (pivotY == 0.5f) top = (bounds.yMax + bounds.yMin + block) / 2;
    if (pivotY == 0.0f) top = bounds.yMin + block;
    // The step down sits in the loop header so that an empty line, skipped below, still takes up
    // its height.
    for (std::size_t i = 0; i < layout.lines.size(); ++i, top -= lineStep) {
        if (layout.lines[i].empty()) continue;
        const float lineWidth = layout.widths[i];
        float left = bounds.xMin;
        if (m_alignment == Alignment::Center) left = (bounds.xMin + bounds.xMax - lineWidth) / 2;
        if (m_alignment == Alignment::Right) left = bounds.xMax - lineWidth;
        display::TextRun& run = painter.Text(left, top);
        run.text = layout.lines[i];
        run.font = m_font;
        // The layout is in local units, so the size is scaled here: 20 at a scale of 1.5 draws at
        // 30. Tiny scales still give at least 1.
        run.size = std::max(
            1, static_cast<int>(std::lround(static_cast<float>(layout.size) * painter.Scale())));
        run.color = painter.Tint(color());
        run.style = m_style;
        run.effect = m_effect;
        run.effectColor = painter.Tint(effectColor);
        run.effectDistance = effectDistance;
        run.gradient = m_gradient;
        run.gradientTop = painter.Tint(gradientTop);
        run.gradientBottom = painter.Tint(gradientBottom);
    }
}

void Label::CopyFrom(const Label& other) {
    CopyWidgetState(other);
    m_text = other.m_text;
    m_fontSize = other.m_fontSize;
    m_font = other.m_font;
    // The asset is shared, so it lives as long as either label holds it.
    m_fontAsset = other.m_fontAsset;
    m_style = other.m_style;
    m_effect = other.m_effect;
    effectColor = other.effectColor;
    effectDistance = other.effectDistance;
    m_gradient = other.m_gradient;
    gradientTop = other.gradientTop;
    gradientBottom = other.gradientBottom;
    m_alignment = other.m_alignment;
    m_overflow = other.m_overflow;
    spacingY = other.spacingY;
}

}  // namespace ui
