#include "platform/lua/ClassBuilder.h"
#include "src/bind/BindAll.h"
#include "src/core/AppConst.h"

namespace Orvex::bind {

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
}

}  // namespace Orvex::bind
