/*
 * Registers four script-side components under the "Orvex" namespace so that they can be found by
 * name; LuaUIEventListener is listed there too, although its C++ class lies in the global
 * namespace.
 */
#include "src/script/ScriptComponentTypes.h"

#include "platform/engine/bundle/ComponentTypes.h"
#include "src/script/LuaBehaviour.h"
#include "src/script/LuaManager.h"
#include "src/script/LuaUIEventListener.h"
#include "src/script/TimerManager.h"

namespace Orvex {

void RegisterScriptComponentTypes(engine::ComponentTypeRegistry& registry) {
    engine::RegisterComponentType<LuaManager>(registry, "Orvex", "LuaManager");
    engine::RegisterComponentType<LuaBehaviour>(registry, "Orvex", "LuaBehaviour");
    engine::RegisterComponentType<TimerManager>(registry, "Orvex", "TimerManager");
    engine::RegisterComponentType<LuaUIEventListener>(registry, "Orvex", "LuaUIEventListener");
}

}  // namespace Orvex
