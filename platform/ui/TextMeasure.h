#pragma once
// Text measurement for the toolkit's layout. The display layer installs its own measurer (over
// its fonts); without one, an estimate stands in: half the size per narrow character and the
// full size per wide one (CJK and the like), one size per line in height.

#include <string>
#include <string_view>

#include "platform/display/types/DrawList.h"

namespace ui {

// Not owned; null restores the estimate. Main thread.
void SetTextMetrics(display::TextMetrics* metrics);
display::TextMetrics* GetTextMetrics();

engine::Vector2 MeasureText(std::string_view utf8, const std::string& font, int size,
                            display::FontStyle style);

// UTF-8 helpers: the byte offsets where characters start (plus the end), with invalid bytes
// taken as one character each so that nothing is lost.
std::vector<std::size_t> CharacterStarts(std::string_view utf8);
std::size_t CharacterCount(std::string_view utf8);

}  // namespace ui
