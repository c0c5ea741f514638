/*
 * Gives scripts static shortcuts into the native side: manager and class lookups, function
 * wrappers and two logged calls. It keeps no state of its own; managers and the script runtime are
 * fetched from the facade at each call, so a result follows what is registered at that moment.
 */
#include "src/script/LuaHelper.h"

#include "platform/engine/SceneObject.h"

#include "platform/engine/Log.h"
#include "platform/lua/Call.h"
#include "platform/lua/LuaApi.h"
#include "platform/lua/State.h"
#include "src/core/AppFacade.h"
#include "src/core/Error.h"
#include "src/core/Manager.h"
#include "src/core/ManagerName.h"
#include "src/script/LuaManager.h"

namespace Orvex {

namespace {

Manager* Named(const char* name) {
    return AppFacade::Instance().GetManager<Manager>(name);
}

// Characters as UTF-16 counts them: one per code point, two above the basic plane. Bytes that
// are not valid UTF-8 count one each.
std::size_t Utf16Length(const std::string& s) {
    // The four bytes F0 9F 98 80 count two and the two bytes C3 A9 count one, so "a" followed by
    // both gives 4 from 7 bytes.
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80           ? 1
                          : (c >> 5) == 0x6  ? 2
                          : (c >> 4) == 0xE  ? 3
                          : (c >> 3) == 0x1E ? 4
                                             : 1;
        // A sequence cut off by the end of the string counts its lead byte alone, which also keeps
        // the next loop inside the string.
        if (i + len > s.size()) len = 1;
        // A wrong continuation byte sets len to 1, which ends this loop too, and the scan resumes
        // right after the lead byte: E2 82 41 counts 3.
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) len = 1;
        n += len == 4 ? 2 : 1;
        i += len;
    }
    return n;
}

}  // namespace

lua::Value LuaHelper::GetType(const std::string& classname) {
    auto* host = AppFacade::Instance().GetManager<LuaManager>(ManagerName::Lua);
    // The registration test comes before the path walk, so an ordinary script table that happens
    // to have this name is not returned as a class.
    if (!host || !host->State() || !host->IsRegisteredType(classname)) return {};
    // Indexed as scripts index it: a class registered on first use is defined by its module's
    // __index, which a raw walk would pass by.
    lua_State* L = host->State()->L();
    if (!lua::PushPath(L, classname)) return {};
    lua::Value type = lua::Value::At(L, -1);
    // Popped only after the value is taken, since index -1 means this slot just while it is on
    // top.
    lua_pop(L, 1);
    return type;
}

Manager* LuaHelper::GetNetManager() {
    return Named(ManagerName::Network);
}
Manager* LuaHelper::GetSoundManager() {
    return Named(ManagerName::Sound);
}
Manager* LuaHelper::GetConfigManager() {
    return Named(ManagerName::Config);
}
Manager* LuaHelper::GetGameManager() {
    return Named(ManagerName::Game);
}

std::function<void()> LuaHelper::Action(lua::FunctionRef func) {
    return lua::Type<std::function<void()>>::Wrap(std::move(func));
}

std::function<void(engine::SceneObject*)> LuaHelper::VoidDelegate(lua::FunctionRef func) {
    return lua::Type<std::function<void(engine::SceneObject*)>>::Wrap(std::move(func));
}

void LuaHelper::OnCallLuaFunc(const lua::Bytes& data, const lua::FunctionRef& func) {
    // The call comes before the log line here, so an exception from it would skip the line;
    // OnJsonCallFunc logs first.
    if (func) lua::Invoke(func, data);
    engine::Log::Warning("OnCallLuaFunc length:>>" + std::to_string(data.size()));
}

void LuaHelper::OnJsonCallFunc(const std::optional<std::string>& data,
                               const lua::FunctionRef& func) {
    // Only an absent value is refused; an empty string passes and is logged with length 0.
    if (!data) throw Error("LuaHelper.OnJsonCallFunc: data must be a string, not nil");
    engine::Log::Warning("OnJsonCallback data:>>" + *data + " lenght:>>" +
                         std::to_string(Utf16Length(*data)));
    if (func) lua::Invoke(func, *data);
}

}  // namespace Orvex
