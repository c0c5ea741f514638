/*
 * Registers the script classes group by group: the manager base first, then the engine's classes,
 * then the Orvex classes and System callbacks.
 */
#include "src/script/bind/BindAll.h"

namespace Orvex::bind {

void BindAll(lua::Registry& r) {
    BindManager(r);

    BindEngineObjects(r);
    BindEngineServices(r);
    BindEngineValues(r);

    BindUtil(r);
    BindAppConst(r);
    BindLuaHelper(r);
    BindGameManager(r);
    BindLuaManager(r);
    BindTimerManager(r);
    BindConfigManager(r);
    BindLuaBehaviour(r);

    BindSystemCallbacks(r);
}

}  // namespace Orvex::bind
