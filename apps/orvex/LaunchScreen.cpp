/*
 * Mirrors the launch panel's labels and first slider as one line of text, on the terminal or in
 * the log. Each Update checks whether the cached widget handles still hold, searches again if not,
 * compares every widget's revision and visibility with the last look, and only then builds a line.
 * The line is shown only if it differs from the last one.
 */
#include "apps/orvex/LaunchScreen.h"

#include <cmath>
#include <cstdio>

#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"

namespace runner {

LaunchScreen::~LaunchScreen() {
    if (m_terminal && m_drawn) std::fputs("\n", stderr);
}

std::string LaunchScreen::Line(const std::string& text, const float* bar) {
    std::string line = text;
    if (bar) {
        constexpr int kWidth = 30;
        // The clamp keeps both repeat counts from going negative, which as a size_t would be
        // enormous. A value of 0.5 gives 15 "#", 15 "-" and "50%"; 1.7 gives a full bar.
        const float v = *bar < 0 ? 0 : (*bar > 1 ? 1 : *bar);
        const int filled = static_cast<int>(std::lround(v * kWidth));
        if (!line.empty()) line += ' ';
        line += '[' + std::string(static_cast<std::size_t>(filled), '#') +
                std::string(static_cast<std::size_t>(kWidth - filled), '-') + "] " +
                std::to_string(static_cast<int>(std::lround(v * 100))) + "%";
    }
    return line;
}

bool LaunchScreen::StillFound(engine::SceneObject* root) const {
    // With no root both sides are null and match, so a missing UI is not searched again each
    // frame. `m_found` forces the very first search.
    if (!m_found || root != m_uiRoot.Get()) return false;
    if (root && root->GetTransform().ChildCount() != m_rootChildren) return false;
    // A handle that was set but now reads null belonged to an object since destroyed; one never
    // set just means there was none.
    if (m_root.WasSet() && !m_root) return false;
    for (const auto& label : m_labels)
        if (!label) return false;
    return !m_slider.WasSet() || m_slider;
}

void LaunchScreen::Find(engine::SceneObject* root) {
    m_found = true;
    m_uiRoot = root;
    m_root.Reset();
    m_labels.clear();
    m_slider.Reset();
    m_seen.clear();
    m_rootChildren = root ? root->GetTransform().ChildCount() : -1;
    if (!root) return;
    engine::Transform* panelTransform = root->GetTransform().Find("LaunchPanel");
    if (!panelTransform) return;
    engine::SceneObject& panel = panelTransform->GetSceneObject();
    m_root = &panel;
    // Inactive ones too: a bar appears when it is activated, which changes no revision.
    for (ui::Label* label : panel.GetComponentsInChildren<ui::Label>(true))
        m_labels.emplace_back(label);
    auto sliders = panel.GetComponentsInChildren<ui::Slider>(true);
    if (!sliders.empty()) m_slider = sliders.front();
}

bool LaunchScreen::SeenChanged() {
    std::size_t k = 0;
    bool changed = false;
    auto look = [&](const ui::Rect& widget) {
        const Seen now{widget.Revision(), widget.GetSceneObject().ActiveInHierarchy()};
        // Past the end of `m_seen` means the first look since Find cleared it. There is no early
        // exit, so every entry is brought up to date in one pass.
        if (k == m_seen.size()) {
            m_seen.push_back(now);
            changed = true;
        } else if (!(m_seen[k] == now)) {
            m_seen[k] = now;
            changed = true;
        }
        ++k;
    };
    for (const auto& label : m_labels) look(*label);
    if (ui::Slider* slider = m_slider.Get()) look(*slider);
    return changed;
}

std::string LaunchScreen::BuildLine() const {
    if (!m_root) return {};
    std::string text;
    for (const auto& label : m_labels) {
        if (!label->GetSceneObject().ActiveInHierarchy()) continue;
        if (!text.empty()) text += " | ";
        text += label->text();
    }
    ui::Slider* slider = m_slider.Get();
    const bool bar = slider && slider->GetSceneObject().ActiveInHierarchy();
    const float value = bar ? slider->value() : 0;
    return Line(text, bar ? &value : nullptr);
}

void LaunchScreen::Update() {
    engine::SceneObject* root = m_uiRoot.Get();
    if (!root) root = engine::SceneObject::Find("UI Root");
    bool changed = false;
    if (!StillFound(root)) {
        Find(root);
        changed = true;
    }
    // SeenChanged must stay the first operand: it records the new state, and skipping it after a
    // search would cause a needless rebuild next frame.
    if (!SeenChanged() && !changed) return;
    std::string line = BuildLine();
    ++m_built;
    // `m_last` starts empty, so "closed" is not logged before a panel has shown some text.
    if (line == m_last) return;
    m_last = std::move(line);
    Show(m_last);
}

void LaunchScreen::Show(const std::string& line) {
    if (m_terminal) {
        // Clear the line and draw it again in place.
        std::fprintf(stderr, "\r\033[2K%s", line.c_str());
        std::fflush(stderr);
        m_drawn = !line.empty();
    } else if (!line.empty()) {
        engine::Log::Info("launch screen: " + line);
    } else {
        engine::Log::Info("launch screen: closed");
    }
}

}  // namespace runner
