#pragma once
// Base of every manager and view: a behaviour with cached accessors for the facade and the
// managers. An accessor looks its manager up in the registry while its cache is empty or holds a
// destroyed component, so it may return null (and look again next time).

#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"

class AppFacade;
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
    Orvex::ConfigManager* ConfigManager();
    Orvex::LuaManager* LuaManager();
    Orvex::NetworkManager* NetManager();
    Orvex::SoundManager* SoundManager();
    Orvex::TimerManager* TimerManager();
    Orvex::ThreadManager* ThreadManager();
    Orvex::ObjectPoolManager* ObjPoolManager();
    Orvex::GameManager* GameManager();

    // Subscribe / unsubscribe `view` to the named bus messages; an empty list does nothing.
    void RegisterMessage(IView* view, const std::vector<std::string>& messages);
    void RemoveMessage(IView* view, const std::vector<std::string>& messages);

    const char* TypeName() const override { return "Base"; }

private:
    template <class T>
    T* Lookup(engine::Handle<T>& cache, const char* key);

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
