/*
 * Counts Update calls and, once more than a second of real time has passed, divides the count by
 * the exact time elapsed. The formatted result goes to an overlay entry that Start adds and
 * OnDestroy removes, so the id kept between them decides whether there is anything to write to.
 */
#include "src/ui/ShowFps.h"

#include <algorithm>
#include <cstdio>

#include "platform/display/Overlay.h"
#include "platform/engine/Time.h"

void ShowFps::Start() {
    lastInterval = static_cast<float>(engine::Time::realtimeSinceStartup());
    frames = 0;
    texFps.clear();
    m_overlay = display::Overlay::Add();
    Show();
}

void ShowFps::Update() {
    ++frames;
    const float now = static_cast<float>(engine::Time::realtimeSinceStartup());
    if (now - lastInterval > 1.0f) {
        const float fps = static_cast<float>(frames) / (now - lastInterval);
        // The floor keeps the divisor above zero. With 60 frames in 1.2 s, fps is 50 and ms is 20,
        // shown as "20.00ms 50.00FPS".
        const float ms = 1000.0f / std::max(fps, 0.00001f);
        char text[64];
        std::snprintf(text, sizeof text, "%.2fms %.2fFPS", ms, fps);
        texFps = text;
        frames = 0;
        lastInterval = now;
        Show();
    }
}

// The overlay keeps its copy of the text: it changes once a second, not every frame.
void ShowFps::Show() {
    if (m_overlay == 0) return;
    display::TextRun run;
    run.text = texFps;
    run.size = 15;
    run.color = {1, 0, 0, 1};
    run.origin = {0, 0};
    display::Overlay::Set(m_overlay, std::move(run));
}

void ShowFps::OnDestroy() {
    if (m_overlay != 0) display::Overlay::Remove(m_overlay);
    m_overlay = 0;
}
