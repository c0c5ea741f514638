#include <memory>
#include <string>
#include <vector>

#include "platform/engine/AsyncOperation.h"
#include "platform/engine/Transform.h"
#include "platform/lua/ClassBuilder.h"
#include "src/bind/BindAll.h"
#include "src/core/NotiData.h"
#include "src/script/LuaValue.h"

namespace Orvex::bind {

// Callback constructors of module System; the others of that module come with the classes
// that take them. NotiData is what Action_NotiData receives: a copy the script owns.
void BindSystemCallbacks(lua::Registry& r) {
    lua::RegisterCallback<void()>(r, "System", "Action");
    lua::RegisterCallback<bool(int)>(r, "System", "Predicate_int");
    lua::RegisterCallback<void(int)>(r, "System", "Action_int");
    lua::RegisterCallback<int(int, int)>(r, "System", "Comparison_int");
    lua::RegisterCallback<int(int)>(r, "System", "Func_int_int");
    lua::RegisterCallback<void(bool)>(r, "System", "Action_bool");
    lua::RegisterCallback<void(const std::string&)>(r, "System", "Action_string");
    lua::RegisterCallback<bool()>(r, "System", "Func_bool");
    // What an asynchronous operation tells its listeners when it is done.
    lua::RegisterCallback<void(const std::shared_ptr<engine::AsyncOperation>&)>(
        r, "System", "Action_AsyncOperation");
    // How sorting layouts (grids, tables) order two children.
    lua::RegisterCallback<int(engine::Transform*, engine::Transform*)>(r, "System",
                                                                       "Comparison_Transform");

    lua_State* L = r.L();
    lua::ClassBuilder<NotiData>(r, "", "NotiData")
        .Static("New",
                [](std::string name, const lua::Value& param) {
                    return std::make_unique<NotiData>(std::move(name), ToValue(param));
                })
        .Property("evName", &NotiData::evName)
        .Property(
            "evParam",
            [L](const NotiData& d) {
                std::vector<lua::Value> v = ToLuaValues(L, {d.evParam});
                return v.front();
            },
            [](NotiData& d, const lua::Value& param) { d.evParam = ToValue(param); });
    lua::RegisterCallback<void(const NotiData&)>(r, "System", "Action_NotiData");
}

}  // namespace Orvex::bind
