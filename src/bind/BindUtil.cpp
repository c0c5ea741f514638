#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/bundle/SceneTemplate.h"
#include "platform/lua/ClassBuilder.h"
#include "platform/lua/Error.h"
#include "platform/lua/State.h"
#include "src/bind/BindAll.h"
#include "src/bind/ScriptResults.h"
#include "src/core/AppFacade.h"
#include "src/core/Error.h"
#include "src/core/ManagerName.h"
#include "src/net/NetUtil.h"
#include "src/script/LuaManager.h"
#include "src/script/LuaValue.h"
#include "src/util/Util.h"

namespace Orvex::bind {

namespace {

// Util.CallMethod(module, func, ...): the results as one array table, nil when no host or no
// such function. The host passes on three arguments at most and drops the others.
lua::Value CallMethod(const std::string& module, const std::string& func, const lua::Rest& args) {
    auto* host = AppFacade::Instance().GetManager<LuaManager>(ManagerName::Lua);
    if (!host || !host->State()) return {};
    return ResultTable(host->State()->L(),
                       host->CallFunctionValues(module + "." + func, args.values));
}

// The conversions take any script value. Tables and functions have no framework form and would
// otherwise arrive as none, which converts to 0: they are refused like any other non-number.
Value Convertible(const char* what, const lua::Value& o) {
    if (o.IsTable() || o.IsFunction())
        throw Error(std::string(what) + ": a " + (o.IsTable() ? "table" : "function") +
                    " is not a number");
    return ToValue(o);
}

using SceneObject = engine::SceneObject;
using Transform = engine::Transform;
using Vector3 = engine::Vector3;

}  // namespace

// AddClick belongs to the UI event bridge and is registered with it.
void BindUtil(lua::Registry& r) {
    using V = const lua::Value&;
    lua_State* L = r.L();
    lua::ClassBuilder<Util>(r, "Orvex", "Util")
        .Static("Int", [](V o) { return Util::Int(Convertible("Int", o)); })
        .Static("Float", [](V o) { return Util::Float(Convertible("Float", o)); })
        .Static("Long", [](V o) { return Util::Long(Convertible("Long", o)); })
        .Static("Random", static_cast<float (*)(float, float)>(&Util::Random))
        .Static("Uid", &Util::Uid)
        .Static("GetTime", &Util::GetTime)
        .Static("Child",
                static_cast<SceneObject* (*)(SceneObject*, std::string_view)>(&Util::Child))
        .Static("Child", static_cast<SceneObject* (*)(Transform*, std::string_view)>(&Util::Child))
        .Static("Peer", static_cast<SceneObject* (*)(SceneObject*, std::string_view)>(&Util::Peer))
        .Static("Peer", static_cast<SceneObject* (*)(Transform*, std::string_view)>(&Util::Peer))
        .Static("md5", &Util::md5)
        .Static("md5file", &Util::md5file)
        .Static("FileSize", &Util::FileSize)
        .Static("ClearChild", static_cast<void (*)(Transform*)>(&Util::ClearChild))
        .Static("ClearChild", static_cast<void (*)(SceneObject*)>(&Util::ClearChild))
        .Static("ClearMemory", &Util::ClearMemory)
        .Static("AppContentPath", &Util::AppContentPath)
        // Any value is taken, as scripts have always passed it; one that is not a function
        // fails at the click, with a log line, instead of calling anything.
        .Static("AddClick",
                [](SceneObject* go, const lua::Value& luafuc) {
                    lua::FunctionRef f =
                        luafuc.IsFunction() ? luafuc.AsFunction() : lua::FunctionRef();
                    Util::AddClick(go, [f] {
                        if (!f) {
                            engine::Log::Error("AddClick: the click handler is not a function");
                            return;
                        }
                        try {
                            lua::Invoke(f);
                        } catch (const lua::Error& e) {
                            engine::Log::Error("AddClick: the click handler failed: " + e.Full());
                        }
                    });
                })
        .Static("Log", &Util::Log)
        .Static("LogWarning", &Util::LogWarning)
        .Static("LogError", &Util::LogError)
        .Static("AddComponent", &Util::AddComponent)
        .Static("LoadPrefab", &Util::LoadPrefab)
        .Static("CallMethod", &CallMethod)
        .Params("module", "func")
        .Static("CheckEnvironment", &Util::CheckEnvironment)
        // The bytes arrive as a script string.
        .Static("ReadUInt32", &NetUtil::ReadUInt32)
        .Static("ReadUInt16", &NetUtil::ReadUInt16)
        .Static("SetActive", static_cast<void (*)(Transform*, bool)>(&Util::SetActive))
        .Static("SetActive", static_cast<void (*)(SceneObject*, bool)>(&Util::SetActive))
        .Static("SetActive", static_cast<void (*)(engine::Component*, bool)>(&Util::SetActive))
        .Static("WorldToScreenPoint", &Util::WorldToScreenPoint)
        .Static("ScreenToWorldPoint", &Util::ScreenToWorldPoint)
        .Static("MousePosToWorldPoint", &Util::MousePosToWorldPoint)
        .Static("Distance", &Util::Distance)
        .Static("Translate", &Util::Translate)
        .Static("GetAngle", &Util::GetAngle)
        .Static("SetString", &Util::SetString)
        .Static("GetString", &Util::GetString)
        .Static("SetInt", &Util::SetInt)
        .Static("GetInt", &Util::GetInt)
        .Static("SetFloat", &Util::SetFloat)
        .Static("GetFloat", &Util::GetFloat)
        .Static("WriteFile", &Util::WriteFile)
        .Static("ReadFile", &Util::ReadFile)
        .Static("DeleteFile", &Util::DeleteFile)
        .Static("IsFileExists", &Util::IsFileExists)
        .Static("Decrypt", &Util::Decrypt)
        .Static("Encrypt", &Util::Encrypt)
        .Static("GetHash", &Util::GetHash)
        .Static("SystemCopy", &Util::SystemCopy)
        .Static("CaptureScreen", &Util::CaptureScreen)
        .Static("RandomInt", &Util::RandomInt)
        .Static("BitHanding", &Util::BitHanding)
        // The list arrives as a new array table (1-based).
        .Static("GetRandomSet",
                [L](int num, int minValue, int maxValue) {
                    const std::vector<int> set = Util::GetRandomSet(num, minValue, maxValue);
                    std::vector<lua::Value> values(set.begin(), set.end());
                    return ResultTable(L, values);
                })
        .Static("SubByte", &Util::SubByte)
        .Static("IndexOf", &Util::IndexOf)
        .Static("getIntegerSomeBit", &Util::getIntegerSomeBit)
        .Static("GetPlatformName", &Util::GetPlatformName)
        .StaticProperty("DataPath", &Util::DataPath)
        .StaticProperty("SandBoxPath", &Util::SandBoxPath)
        .Constructor<>();
}

}  // namespace Orvex::bind
