/*
 * Splits UTF-8 text into characters and measures it, through the installed measurer or else by a
 * per-character estimate. Counting and estimating both rest on the offsets from CharacterStarts.
 */
#include "platform/ui/TextMeasure.h"

#include <vector>

namespace ui {

namespace {

display::TextMetrics* g_metrics = nullptr;

// Length of the UTF-8 sequence starting with `lead`, or 1 for a byte that cannot start one.
std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

}  // namespace

void SetTextMetrics(display::TextMetrics* metrics) {
    g_metrics = metrics;
}

display::TextMetrics* GetTextMetrics() {
    return g_metrics;
}

// A two-byte character followed by "a" gives 0, 2, 3. Empty text gives just 0, so the list is
// never empty and CharacterCount can subtract one.
std::vector<std::size_t> CharacterStarts(std::string_view utf8) {
    std::vector<std::size_t> starts;
    std::size_t i = 0;
    while (i < utf8.size()) {
        starts.push_back(i);
        std::size_t n = SequenceLength(static_cast<unsigned char>(utf8[i]));
        // A truncated or broken sequence counts its lead byte alone.
        bool whole = i + n <= utf8.size();
        // The bytes after the lead must be continuation bytes (10xxxxxx); the length test above
        // keeps this loop inside the text.
        for (std::size_t k = 1; whole && k < n; ++k)
            whole = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
        i += whole ? n : 1;
    }
    starts.push_back(utf8.size());
    return starts;
}

std::size_t CharacterCount(std::string_view utf8) {
    return CharacterStarts(utf8).size() - 1;
}

engine::Vector2 MeasureText(std::string_view utf8, const std::string& font, int size,
                            display::FontStyle style) {
    if (g_metrics) return g_metrics->Measure(utf8, font, size, style);
    const auto starts = CharacterStarts(utf8);
    float width = 0;
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        // Byte length stands in for width: at size 20, "a" and a three-byte character measure 10 +
        // 20 = 30.
        const bool wide = starts[i + 1] - starts[i] >= 3;
        width += static_cast<float>(size) * (wide ? 1.0f : 0.5f);
    }
    return {width, static_cast<float>(size)};
}

}  // namespace ui
