#pragma once
// The system clipboard as the engine keeps it: one text for the process. On a desktop the
// engine can also hand each new text to the desktop's clipboard through "xclip" or "xsel" when
// one of them is on the PATH; that is off until the runner turns it on, so tests and headless
// runs never touch a real clipboard.

#include <string>
#include <string_view>

namespace engine {

class Clipboard {
public:
    // The last text set (empty at start). Any thread.
    static std::string Text();
    // Keeps `text` as the clipboard text and, when the desktop clipboard is enabled, passes it
    // to the desktop's clipboard tool in the background (started directly, never through a
    // shell; the text goes to its standard input). Any thread.
    static void SetText(std::string_view text);

    static void SetDesktopClipboardEnabled(bool enabled);
    static bool DesktopClipboardEnabled();
    // The full path of the first of "xclip", "xsel" found on the PATH, or empty.
    static std::string FindDesktopTool();
};

}  // namespace engine
