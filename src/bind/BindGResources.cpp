#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/AsyncOperation.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/lua/ClassBuilder.h"
#include "platform/lua/Error.h"
#include "src/assets/GResources.h"
#include "src/bind/BindAll.h"
#include "src/core/Error.h"

namespace Orvex::bind {

namespace {

// The script side of AssetLoadCallbck. The user data stays a script value throughout, so a
// table or function handed in comes back as the very same value; the loader only carries it.
using ScriptAssetLoad = std::function<void(const std::string& path, engine::Object* asset,
                                           const lua::Value& userData, bool pool)>;

// Load answers mostly arrive inside the loader's frame work, where a script error would cut
// short the answers still to come: it is logged with its traceback instead.
template <class Call>
void Guarded(const std::string& key, Call&& call) {
    try {
        call();
    } catch (const lua::Error& e) {
        engine::Log::Error("LoadAssetAsync " + key + ": the script callback failed: " + e.Full());
    }
}

// Both script forms hand back the load as an asynchronous operation: done (progress 1) once
// the answer has been given, whether an asset came or not. The load has no finer steps to
// report, so progress stays 0 until then.

// LoadAssetAsync(path, function, userData): called with (key, asset, userData), at most once.
std::shared_ptr<engine::AsyncOperation> LoadWithFunction(std::string_view path,
                                                         lua::FunctionRef function,
                                                         const lua::Value& userData) {
    auto op = engine::AsyncOperation::Create();
    GResources::ScriptLoadFunction call = [function = std::move(function), userData, op](
                                              const std::string& key, engine::Object* asset,
                                              const Value&) {
        if (function) Guarded(key, [&] { lua::Invoke(function, key, asset, userData); });
        op->Complete();
    };
    GResources::LoadAssetAsync(path, std::move(call), Value{});
    return op;
}

// LoadAssetAsync(path, AssetLoadCallbck, userData): called with the pool flag as well.
std::shared_ptr<engine::AsyncOperation> LoadWithCallback(std::string_view path,
                                                         const ScriptAssetLoad& callback,
                                                         const lua::Value& userData) {
    auto op = engine::AsyncOperation::Create();
    AssetLoadCallbck call = [callback, userData, op](const std::string& key, engine::Object* asset,
                                                     const Value&, bool pool) {
        if (callback) Guarded(key, [&] { callback(key, asset, userData, pool); });
        op->Complete();
    };
    GResources::LoadAssetAsync(path, call, Value{});
    return op;
}

// A string array (1..#paths); anything else in it is refused rather than skipped.
std::vector<std::string> PathList(const lua::TableRef& paths) {
    std::vector<std::string> out;
    const std::size_t n = paths.Length();
    out.reserve(n);
    for (std::size_t i = 1; i <= n; ++i) {
        lua::Value v = paths.Get(static_cast<std::int64_t>(i));
        if (!v.IsString())
            throw Error("SetReleaseWaitTime: paths[" + std::to_string(i) + "] is not a string");
        out.push_back(v.AsString());
    }
    return out;
}

}  // namespace

void BindGResources(lua::Registry& r) {
    lua::ClassBuilder<InitalizeEvent>(r, "Orvex", "InitalizeEvent")
        .Constructor<>()
        .Function("AddListener", &InitalizeEvent::AddListener)
        .Function("RemoveAllListeners", &InitalizeEvent::RemoveAllListeners)
        .Function("Invoke", &InitalizeEvent::Invoke);

    lua::ClassBuilder<GResources>(r, "Orvex", "GResources")
        .StaticLibrary()
        .Static("Initalize", &GResources::Initalize)
        // A plain function first: a callback object only fits the second form.
        .Static("LoadAssetAsync", &LoadWithFunction, lua::Defaults(lua::Value()))
        .Static("LoadAssetAsync", &LoadWithCallback, lua::Defaults(lua::Value()))
        .Static("AddReferenceCount", &GResources::AddReferenceCount)
        .Static("DecReferenceCount", &GResources::DecReferenceCount, lua::Defaults(0))
        .Static("SetReleaseWaitTime",
                [](const lua::TableRef& paths, int releaseWaitTime) {
                    GResources::SetReleaseWaitTime(PathList(paths), releaseWaitTime);
                })
        .Static("UnloadUnusedAssets", &GResources::UnloadUnusedAssets)
        .Static("Unload", &GResources::Unload)
        .Static("RecycleAsset", &GResources::RecycleAsset, lua::Defaults(0))
        .Static("AddGameObjectPool", &GResources::AddGameObjectPool)
        .Static("DecGameObjectPool", &GResources::DecGameObjectPool)
        .Static("DecAllGameObjectPool", &GResources::DecAllGameObjectPool)
        .Static("InstantiateGame", &GResources::InstantiateGame, lua::Defaults(std::string_view()))
        // The event object itself is read (scripts add listeners to it) and may be replaced.
        .StaticProperty(
            "onInitalizeFinish", [] { return &GResources::onInitalizeFinish; },
            [](const InitalizeEvent& e) { GResources::onInitalizeFinish = e; })
        .StaticProperty(
            "unloadNotDelayCache", [] { return GResources::unloadNotDelayCache(); },
            [](bool value) { GResources::unloadNotDelayCache(value); })
        .StaticProperty("initalized", &GResources::initalized);
}

void BindAssetLoadCallbck(lua::Registry& r) {
    lua::RegisterCallback<void(const std::string&, engine::Object*, const lua::Value&, bool)>(
        r, "Orvex", "AssetLoadCallbck");
}

}  // namespace Orvex::bind
