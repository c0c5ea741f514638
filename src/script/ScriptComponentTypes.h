#pragma once
// The script host's behaviour components as component types ("Orvex.LuaManager",
// "Orvex.LuaBehaviour", "Orvex.TimerManager"), so that templates and `Util.AddComponent` can
// name them and scripts reach their members through GetComponent.

namespace engine {
class ComponentTypeRegistry;
}

namespace Orvex {

void RegisterScriptComponentTypes(engine::ComponentTypeRegistry& registry);

}  // namespace Orvex
