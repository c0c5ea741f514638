/*
 * Text keys for storing managers in the facade's registry and finding them again. The registry
 * compares whole strings, so a manager added under one spelling is not found under another.
 */
#pragma once
// Registry keys of the managers. The timer manager's key is "TimeManager".

namespace Orvex {

class ManagerName {
public:
    static constexpr const char* Config = "ConfigScriptMgr";
    static constexpr const char* Lua = "LuaScriptMgr";
    static constexpr const char* Sound = "SoundManager";
    static constexpr const char* Timer = "TimeManager";
    static constexpr const char* Network = "NetworkManager";
    static constexpr const char* Thread = "ThreadManager";
    static constexpr const char* ObjectPool = "ObjectPoolManager";
    // Same text as the host scene object's name, which the facade spells out itself.
    static constexpr const char* Game = "GameManager";
    static constexpr const char* Panel = "PanelManager";
    static constexpr const char* Resource = "ResourceManager";
};

}  // namespace Orvex
