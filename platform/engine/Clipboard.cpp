#include "platform/engine/Clipboard.h"

#include <mutex>

namespace engine {

namespace {

std::mutex g_mutex;
std::string g_text;
Clipboard::SystemClipboard g_system;

}  // namespace

std::string Clipboard::Text() {
    std::lock_guard lock(g_mutex);
    return g_text;
}

void Clipboard::SetText(std::string_view text) {
    SystemClipboard system;
    std::string copy(text);
    {
        std::lock_guard lock(g_mutex);
        g_text = copy;
        system = g_system;
    }
    // Outside the lock, so that the system clipboard may read Text() itself.
    if (system) system(copy);
}

void Clipboard::SetSystemClipboard(SystemClipboard clipboard) {
    std::lock_guard lock(g_mutex);
    g_system = std::move(clipboard);
}

}  // namespace engine
