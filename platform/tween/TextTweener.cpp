/*
 * Replaces a text from the front, one code point at a time. Startup records where the code points
 * of both texts begin; Render turns the eased progress into a count, joins that much of the new
 * text to the rest of the old, and calls the setter only when the count changes.
 */
#include <cmath>
#include <vector>

#include "platform/tween/Tweener.h"

namespace tween {

namespace {

// Byte offsets where each code point starts, plus the text's length at the end.
void Cuts(const std::string& text, std::vector<std::size_t>& out) {
    out.clear();
    // UTF-8 continuation bytes have the form 10xxxxxx and start nothing: a one-byte letter
    // followed by a two-byte one gives cuts 0, 1, 3.
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) out.push_back(i);
    out.push_back(text.size());
}

}  // namespace

TextTweener::TextTweener(Getter<std::string> getter, Setter<std::string> setter, std::string end,
                         float duration)
    : Tweener(duration),
      m_getter(std::move(getter)),
      m_setter(std::move(setter)),
      m_end(std::move(end)) {
    SetEase(Ease::Linear);
}

void TextTweener::Startup() {
    m_start = m_getter ? m_getter() : std::string{};
    if (IsRelative()) m_end = m_start + m_end;
    Cuts(m_start, m_startCuts);
    Cuts(m_end, m_endCuts);
    m_shown.reserve(m_start.size() + m_end.size());
    // A count no text reaches, so the first Render writes.
    m_lastCount = static_cast<std::size_t>(-1);
}

void TextTweener::Render(double time, int cycle) {
    const std::size_t endChars = m_endCuts.size() - 1;
    const std::size_t startChars = m_startCuts.size() - 1;
    float p = Evaluate(GetEase(), LinearProgress(time, cycle));
    // Overshooting eases would otherwise index outside m_endCuts.
    if (p < 0) p = 0;
    if (p > 1) p = 1;
    const auto count = static_cast<std::size_t>(std::lround(p * static_cast<float>(endChars)));
    if (count == m_lastCount) return;
    m_lastCount = count;
    m_shown.assign(m_end, 0, m_endCuts[count]);
    if (count < startChars) m_shown.append(m_start, m_startCuts[count], std::string::npos);
    if (m_setter) m_setter(m_shown);
}

}  // namespace tween
