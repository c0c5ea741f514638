#pragma once
// Small bridges for scripts: the main managers by name, script functions as native callbacks,
// and data forwarded to a script function with a log line. Static; main thread only.

#include <functional>
#include <optional>
#include <string>

#include "platform/lua/Ref.h"
#include "platform/lua/Stack.h"
#include "src/core/Manager.h"

namespace engine {
class SceneObject;
}

namespace Orvex {

class LuaHelper {
public:
    // The class table registered for the scripts under the full name `classname`
    // ("Orvex.LuaManager", or a bare name for a global class); nil when there is none or no
    // runtime.
    static lua::Value GetType(const std::string& classname);

    // The managers registered as "NetworkManager", "SoundManager", "ConfigScriptMgr" and
    // "GameManager", looked up in the facade on every call; null when absent.
    static Manager* GetNetManager();
    static Manager* GetSoundManager();
    static Manager* GetConfigManager();
    static Manager* GetGameManager();

    // A parameterless native callback that calls `func`; it holds the function until its last
    // copy goes and does nothing once the runtime is closed.
    static std::function<void()> Action(lua::FunctionRef func);
    // A toolkit callback of the kind that receives one scene object (a listener's click, ...),
    // calling `func` with that object.
    static std::function<void(engine::SceneObject*)> VoidDelegate(lua::FunctionRef func);

    // Calls func(data) when `func` is set, then logs the warning "OnCallLuaFunc length:>>" and
    // the byte count of `data`.
    static void OnCallLuaFunc(const lua::Bytes& data, const lua::FunctionRef& func);
    // Logs the warning "OnJsonCallback data:>>" + data + " lenght:>>" + its length in
    // characters (UTF-16 units, as the scripts' tools count them), then calls func(data) when
    // `func` is set. Throws Orvex::Error when `data` is absent.
    static void OnJsonCallFunc(const std::optional<std::string>& data,
                               const lua::FunctionRef& func);
};

}  // namespace Orvex
