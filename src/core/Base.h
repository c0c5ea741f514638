#pragma once
// Base of every manager and view: a behaviour with cached accessors for the facade and the
// managers. An accessor looks its manager up in the registry while its cache is empty or holds a
// destroyed component, so it may return null (and look again next time).
//
// The accessors are templates over their one manager type so that core never needs the
// managers' headers: the lookup is compiled where an accessor is called, by code that includes
// the manager it asks for (and so already depends on that subsystem).

#include <string>
#include <type_traits>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "src/core/AppFacade.h"
#include "src/core/ManagerName.h"

class IView;

namespace Orvex {
class ConfigManager;
class LuaManager;
class NetworkManager;
class SoundManager;
class TimerManager;
class ThreadManager;
class ObjectPoolManager;
class GameManager;
}  // namespace Orvex

class Base : public engine::Behaviour {
public:
    AppFacade& facade();
    template <class T = Orvex::ConfigManager>
    T* ConfigManager() {
        return Lookup<T>(m_ConfigMgr, Orvex::ManagerName::Config);
    }
    template <class T = Orvex::LuaManager>
    T* LuaManager() {
        return Lookup<T>(m_LuaMgr, Orvex::ManagerName::Lua);
    }
    template <class T = Orvex::NetworkManager>
    T* NetManager() {
        return Lookup<T>(m_NetMgr, Orvex::ManagerName::Network);
    }
    template <class T = Orvex::SoundManager>
    T* SoundManager() {
        return Lookup<T>(m_SoundMgr, Orvex::ManagerName::Sound);
    }
    template <class T = Orvex::TimerManager>
    T* TimerManager() {
        return Lookup<T>(m_TimerMgr, Orvex::ManagerName::Timer);
    }
    template <class T = Orvex::ThreadManager>
    T* ThreadManager() {
        return Lookup<T>(m_ThreadMgr, Orvex::ManagerName::Thread);
    }
    template <class T = Orvex::ObjectPoolManager>
    T* ObjPoolManager() {
        return Lookup<T>(m_ObjectPoolMgr, Orvex::ManagerName::ObjectPool);
    }
    template <class T = Orvex::GameManager>
    T* GameManager() {
        return Lookup<T>(m_GameMgr, Orvex::ManagerName::Game);
    }

    // Subscribe / unsubscribe `view` to the named bus messages; an empty list does nothing.
    void RegisterMessage(IView* view, const std::vector<std::string>& messages);
    void RemoveMessage(IView* view, const std::vector<std::string>& messages);

    const char* TypeName() const override { return "Base"; }

private:
    template <class T, class Cached>
    T* Lookup(engine::Handle<Cached>& cache, const char* key) {
        static_assert(std::is_same_v<T, Cached>, "an accessor answers its own manager type only");
        if (!cache) cache = facade().GetManager<T>(key);
        return cache.Get();
    }

    AppFacade* m_Facade = nullptr;
    engine::Handle<Orvex::ConfigManager> m_ConfigMgr;
    engine::Handle<Orvex::LuaManager> m_LuaMgr;
    engine::Handle<Orvex::NetworkManager> m_NetMgr;
    engine::Handle<Orvex::SoundManager> m_SoundMgr;
    engine::Handle<Orvex::TimerManager> m_TimerMgr;
    engine::Handle<Orvex::ThreadManager> m_ThreadMgr;
    engine::Handle<Orvex::ObjectPoolManager> m_ObjectPoolMgr;
    engine::Handle<Orvex::GameManager> m_GameMgr;
};
