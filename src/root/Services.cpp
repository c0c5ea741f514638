#include "src/root/Services.h"

#include <cassert>

#include "src/assets/AssetPoolObject.h"
#include "src/assets/GResources.h"
#include "src/core/AppFacade.h"
#include "src/core/CommandType.h"
#include "src/core/NotiConst.h"
#include "src/root/StartUpCommand.h"
#include "src/script/LuaManager.h"
#include "src/script/bind/BindAll.h"
#include "src/ui/UIUtil.h"
#include "src/util/Util.h"

namespace Orvex {

namespace {

bool g_installed = false;

}  // namespace

Services::Services() {
    assert(!g_installed && "one Services at a time");
    g_installed = true;
    AppFacade::Instance().RegisterCommand(NotiConst::START_UP, CommandType::Of<StartUpCommand>());
    LuaManager::SetRegistration(&bind::BindAll);
    Util::SetUnloadUnusedAssetsHook([] { GResources::UnloadUnreferencedAssets(); });
    AssetPoolObject::SetPoolParent(&UIUtil::GetGamePool);
}

Services::~Services() {
    AssetPoolObject::SetPoolParent(nullptr);
    Util::SetUnloadUnusedAssetsHook(nullptr);
    LuaManager::SetRegistration(nullptr);
    AppFacade::Instance().RemoveMultiCommand({NotiConst::START_UP});
    g_installed = false;
}

}  // namespace Orvex
