#include <optional>
#include <string>

#include "platform/engine/AppSettings.h"
#include "platform/lua/ClassBuilder.h"
#include "src/bind/BindAll.h"
#include "src/core/AppConst.h"
#include "src/core/Error.h"

namespace Orvex::bind {

namespace {

struct AppSettingsLibrary {};

// A game's own settings (orvex.settings, or their environment variables), read-only; nil for
// a key that is not set. The cipher key never reaches a script, however the key is spelt.
std::optional<std::string> ReadSetting(const std::string& key) {
    if (engine::AppSettings::IsSecret(key))
        throw Error("Orvex.AppSettings.Get: " + key + " is a secret and cannot be read by scripts");
    const engine::AppSettings* settings = engine::AppSettings::Current();
    if (!settings) return std::nullopt;
    return settings->Get(key);
}

}  // namespace

void BindAppConst(lua::Registry& r) {
    lua::ClassBuilder<AppConst>(r, "Orvex", "AppConst")
        .Constant("DebugMode", AppConst::DebugMode)
        .Constant("UpdateVersion", AppConst::UpdateVersion)
        .Constant("is_platform", AppConst::is_platform)
        .Constant("UpdateMode", AppConst::UpdateMode)
        .Constant("isWin", AppConst::isWin)
        .Constant("LuaByteMode", AppConst::LuaByteMode)
        .Constant("LuaBundleMode", AppConst::LuaBundleMode)
        .Constant("TimerInterval", AppConst::TimerInterval)
        .Constant("GameFrameRate", AppConst::GameFrameRate)
        .StaticProperty("appVersion", &AppConst::appVersion)
        .StaticProperty("updateUrl", &AppConst::updateUrl)
        .StaticProperty("loginUrl", &AppConst::loginUrl)
        .Constructor<>();
    lua::ClassBuilder<AppSettingsLibrary>(r, "Orvex", "AppSettings")
        .StaticLibrary()
        .Static("Get", &ReadSetting);
}

}  // namespace Orvex::bind
