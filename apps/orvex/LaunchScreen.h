#pragma once
// Shows the launch screen where a person can see it: the text of the label and the value of the
// progress bar found under "UI Root". On a terminal the line is redrawn in place on every
// change; otherwise each change is one log line. Main thread, once per frame.

#include <string>

namespace runner {

class LaunchScreen {
public:
    explicit LaunchScreen(bool terminal) : m_terminal(terminal) {}
    ~LaunchScreen();

    // Looks at the UI and redraws when what it shows has changed since the last call.
    void Update();

    // The display line for a label text and a bar value (none: no visible bar).
    static std::string Line(const std::string& text, const float* bar);

private:
    void Show(const std::string& line);

    bool m_terminal;
    bool m_drawn = false;
    std::string m_last;
};

}  // namespace runner
