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
        const float v = *bar < 0 ? 0 : (*bar > 1 ? 1 : *bar);
        const int filled = static_cast<int>(std::lround(v * kWidth));
        if (!line.empty()) line += ' ';
        line += '[' + std::string(static_cast<std::size_t>(filled), '#') +
                std::string(static_cast<std::size_t>(kWidth - filled), '-') + "] " +
                std::to_string(static_cast<int>(std::lround(v * 100))) + "%";
    }
    return line;
}

void LaunchScreen::Update() {
    std::string line;
    if (engine::SceneObject* root = engine::SceneObject::Find("UI Root")) {
        std::string text;
        for (ui::Label* label : root->GetComponentsInChildren<ui::Label>()) {
            if (!text.empty()) text += " | ";
            text += label->text();
        }
        auto sliders = root->GetComponentsInChildren<ui::Slider>();
        float value = sliders.empty() ? 0 : sliders.front()->value();
        line = Line(text, sliders.empty() ? nullptr : &value);
    }
    if (line == m_last) return;
    m_last = line;
    Show(line);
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
