#include "src/root/StartUpCommand.h"

#include "src/assets/ObjectPoolManager.h"
#include "src/core/AppFacade.h"
#include "src/core/ManagerName.h"
#include "src/core/NotiConst.h"
#include "src/launch/GameManager.h"
#include "src/launch/ThreadManager.h"
#include "src/net/NetworkManager.h"
#include "src/net/SocketCommand.h"
#include "src/script/ConfigManager.h"
#include "src/script/LuaManager.h"
#include "src/script/TimerManager.h"
#include "src/sound/SoundManager.h"

using namespace Orvex;

void StartUpCommand::Execute(IMessage&) {
    AppFacade& facade = AppFacade::Instance();
    facade.RegisterCommand(NotiConst::DISPATCH_MESSAGE, CommandType::Of<SocketCommand>());

    // Each creation callback runs inside AddManager, before the manager is registered and
    // before the next one is added; the game manager, last, starts the launch.
    facade.AddManager<ConfigManager>(ManagerName::Config);
    facade.AddManager<LuaManager>(ManagerName::Lua);
    facade.AddManager<SoundManager>(ManagerName::Sound);
    facade.AddManager<TimerManager>(ManagerName::Timer);
    facade.AddManager<NetworkManager>(ManagerName::Network);
    facade.AddManager<ThreadManager>(ManagerName::Thread);
    facade.AddManager<ObjectPoolManager>(ManagerName::ObjectPool);
    facade.AddManager<GameManager>(ManagerName::Game);
}
