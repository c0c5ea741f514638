#pragma once
// Shows the launch screen on the terminal when no window shows it: the texts of the labels and
// the value of the first slider of the launch panel (the child "LaunchPanel" of "UI Root").
// On a terminal the line is redrawn in place on every change; otherwise each change is one log
// line, and the panel's end one "closed" line: the game's own screens are not the launch
// screen. Main thread, once per frame.
//
// A frame with nothing changed costs a few comparisons: the widgets are found once (again only
// when the root's children change or one of them is gone) and the line is rebuilt only when one
// of them has a new revision or was shown or hidden.

#include <string>
#include <vector>

#include "platform/engine/Object.h"

namespace engine {
class SceneObject;
}

namespace ui {
class Label;
class Slider;
}  // namespace ui

namespace runner {

class LaunchScreen {
public:
    explicit LaunchScreen(bool terminal) : m_terminal(terminal) {}
    ~LaunchScreen();
    LaunchScreen(const LaunchScreen&) = delete;
    LaunchScreen& operator=(const LaunchScreen&) = delete;

    // Looks at the UI and redraws when what it shows has changed since the last call.
    void Update();

    // The display line for a label text and a bar value (none: no visible bar).
    static std::string Line(const std::string& text, const float* bar);

    // Lines built so far (a test's measure of "only on change").
    long long LinesBuilt() const { return m_built; }

private:
    struct Seen {
        unsigned long long revision = 0;
        bool active = false;
        bool operator==(const Seen&) const = default;
    };
    // Whether the widgets found last time are still the ones to show.
    bool StillFound(engine::SceneObject* root) const;
    void Find(engine::SceneObject* root);
    bool SeenChanged();
    std::string BuildLine() const;
    void Show(const std::string& line);

    bool m_terminal;
    bool m_drawn = false;
    bool m_found = false;
    engine::Handle<engine::SceneObject> m_uiRoot;
    engine::Handle<engine::SceneObject> m_root;  // the launch panel; null when there is none
    int m_rootChildren = -1;
    std::vector<engine::Handle<ui::Label>> m_labels;
    engine::Handle<ui::Slider> m_slider;
    std::vector<Seen> m_seen;  // labels, then the slider
    std::string m_last;
    long long m_built = 0;
};

}  // namespace runner
