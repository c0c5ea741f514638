/*
 * Exposes WrapGrid to Lua scripts under "Orvex", with engine::Behaviour as its base and InitGrid
 * callable from script.
 */
#include "platform/engine/Behaviour.h"
#include "platform/lua/ClassBuilder.h"
#include "src/bind/BindAll.h"
#include "src/ui/WrapGrid.h"

namespace Orvex::bind {

void BindWrapGrid(lua::Registry& r) {
    lua::ClassBuilder<WrapGrid>(r, "Orvex", "WrapGrid")
        .Base<engine::Behaviour>()
        .Function("InitGrid", &WrapGrid::InitGrid);
}

}  // namespace Orvex::bind
