#pragma once
// The system clipboard as the engine keeps it: one text for the process. Where a window is open
// the display layer installs the system clipboard, and each new text is handed to it as well;
// without one (tests, headless runs) the text stays in the process.

#include <functional>
#include <string>
#include <string_view>

namespace engine {

class Clipboard {
public:
    // The last text set (empty at start). Any thread.
    static std::string Text();
    // Keeps `text` as the clipboard text and hands it, unchanged, to the system clipboard when
    // one is installed. Any thread; the system clipboard is called on the calling thread.
    static void SetText(std::string_view text);

    // Installs (or, with an empty function, removes) the system clipboard. Any thread.
    using SystemClipboard = std::function<void(const std::string& text)>;
    static void SetSystemClipboard(SystemClipboard clipboard);
};

}  // namespace engine
