#include "src/launch/LaunchTexts.h"

#include <optional>

#include "platform/engine/AppSettings.h"

namespace Orvex::LaunchTexts {

std::string Shown(std::string_view text) {
    const engine::AppSettings* settings = engine::AppSettings::Current();
    if (!settings) return std::string(text);
    for (const Entry& e : kEntries) {
        if (text != e.text) continue;
        if (std::optional<std::string> replaced = settings->Get(e.key)) return *replaced;
        break;
    }
    return std::string(text);
}

}  // namespace Orvex::LaunchTexts
