#include "src/core/Base.h"

#include "src/assets/ObjectPoolManager.h"
#include "src/core/AppFacade.h"
#include "src/core/Controller.h"
#include "src/core/ManagerName.h"
#include "src/launch/GameManager.h"
#include "src/launch/ThreadManager.h"
#include "src/net/NetworkManager.h"
#include "src/script/ConfigManager.h"
#include "src/script/LuaManager.h"
#include "src/script/TimerManager.h"
#include "src/sound/SoundManager.h"

using Orvex::ManagerName;

AppFacade& Base::facade() {
    if (!m_Facade) m_Facade = &AppFacade::Instance();
    return *m_Facade;
}

template <class T>
T* Base::Lookup(engine::Handle<T>& cache, const char* key) {
    if (!cache) cache = facade().GetManager<T>(key);
    return cache.Get();
}

Orvex::ConfigManager* Base::ConfigManager() {
    return Lookup(m_ConfigMgr, ManagerName::Config);
}
Orvex::LuaManager* Base::LuaManager() {
    return Lookup(m_LuaMgr, ManagerName::Lua);
}
Orvex::NetworkManager* Base::NetManager() {
    return Lookup(m_NetMgr, ManagerName::Network);
}
Orvex::SoundManager* Base::SoundManager() {
    return Lookup(m_SoundMgr, ManagerName::Sound);
}
Orvex::TimerManager* Base::TimerManager() {
    return Lookup(m_TimerMgr, ManagerName::Timer);
}
Orvex::ThreadManager* Base::ThreadManager() {
    return Lookup(m_ThreadMgr, ManagerName::Thread);
}
Orvex::ObjectPoolManager* Base::ObjPoolManager() {
    return Lookup(m_ObjectPoolMgr, ManagerName::ObjectPool);
}
Orvex::GameManager* Base::GameManager() {
    return Lookup(m_GameMgr, ManagerName::Game);
}

void Base::RegisterMessage(IView* view, const std::vector<std::string>& messages) {
    if (messages.empty()) return;
    Controller::Instance().RegisterViewCommand(view, messages);
}

void Base::RemoveMessage(IView* view, const std::vector<std::string>& messages) {
    if (messages.empty()) return;
    Controller::Instance().RemoveViewCommand(view, messages);
}
