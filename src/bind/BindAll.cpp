#include "src/bind/BindAll.h"

namespace Orvex::bind {

void BindAll(lua::Registry& r) {
    BindProfiler(r);
    BindUI(r);
    BindLuaUIEventListener(r);
    BindPlatformSdk(r);
    BindManager(r);
    BindTweenerComponents(r);

    BindTween(r);

    BindEngineObjects(r);
    BindAsyncOperation(r);
    BindEngineServices(r);
    BindEngineSettings(r);
    BindEngineValues(r);
    BindEngineAssets(r);
    BindCollider(r);
    BindLazyEngineTypes(r);

    BindUtil(r);
    BindUIUtil(r);
    BindWrapGrid(r);
    BindAppConst(r);
    BindLuaHelper(r);
    BindByteBuffer(r);
    BindGameManager(r);
    BindLuaManager(r);
    BindSoundManager(r);
    BindTimerManager(r);
    BindThreadManager(r);
    BindNetworkManager(r);
    BindConfigManager(r);
    BindGResources(r);
    BindLuaBehaviour(r);
    BindAssetLoadCallbck(r);

    BindSystemCallbacks(r);
    BindUICallbacks(r);
}

}  // namespace Orvex::bind
