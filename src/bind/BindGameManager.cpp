/*
 * Exposes GameManager's launch steps and download total to scripts, on top of the Manager base.
 */
#include "platform/lua/ClassBuilder.h"
#include "src/bind/BindAll.h"
#include "src/launch/GameManager.h"

namespace Orvex::bind {

void BindGameManager(lua::Registry& r) {
    // downTotal is read with load and written with store, so each access is whole, but a script's
    // read-then-write is two steps and can overwrite an update made in between.
    lua::ClassBuilder<GameManager>(r, "Orvex", "GameManager")
        .Base<::Manager>()
        .Function("InitGui", &GameManager::InitGui)
        .Function("InitLaunch", &GameManager::InitLaunch)
        .Function("CheckExtractResource", &GameManager::CheckExtractResource)
        .Function("DestroyLaunch", &GameManager::DestroyLaunch)
        .Property(
            "downTotal", [](const GameManager& g) { return g.downTotal.load(); },
            [](GameManager& g, std::int64_t v) { g.downTotal.store(v); });
}

}  // namespace Orvex::bind
