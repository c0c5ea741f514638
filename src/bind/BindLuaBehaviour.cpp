/*
 * Exposes LuaBehaviour to scripts as an engine behaviour with delegates to register and remove;
 * the LuaUIEventListener binding builds on this class.
 */
#include "platform/lua/ClassBuilder.h"
#include "src/bind/BindAll.h"
#include "src/script/LuaBehaviour.h"

namespace Orvex::bind {

void BindLuaBehaviour(lua::Registry& r) {
    lua::ClassBuilder<LuaBehaviour>(r, "Orvex", "LuaBehaviour")
        .Base<engine::Behaviour>()
        .Function("RegisterDelegate", &LuaBehaviour::RegisterDelegate)
        .Function("RemoveDelegate", &LuaBehaviour::RemoveDelegate);
}

}  // namespace Orvex::bind
