#pragma once
// The loader facade: the one entry point through which scripts and framework code load, count,
// release, pool and instantiate assets. Every operation forwards through AssetReleaseLoader to
// the asset bundle manager. Static; main thread only.
//
// Holder protocol: request with LoadAssetAsync; in the callback, when `pool` is false and the
// asset is wanted, count in once with AddReferenceCount (the path or the key received); when
// done, DecReferenceCount after destroying any instance, or RecycleAsset the instance.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/SceneObject.h"
#include "platform/engine/bundle/ComponentTypeRegistry.h"
#include "src/assets/AssetLoadCallbck.h"

namespace Orvex {

// An event without arguments: every listener runs, in the order added, on each Invoke.
class InitalizeEvent {
public:
    void AddListener(std::function<void()> listener) { m_listeners.push_back(std::move(listener)); }
    void RemoveAllListeners() { m_listeners.clear(); }
    void Invoke() const;

private:
    std::vector<std::function<void()>> m_listeners;
};

class GResources {
public:
    // A script function as the script host hands it over: called with (key, asset, userData).
    using ScriptLoadFunction =
        std::function<void(const std::string& path, engine::Object* asset, const Value& userData)>;

    // Raised by every Initalize, whether or not a manifest could be loaded.
    static InitalizeEvent onInitalizeFinish;
    // When set, released assets are deleted after every frame without waiting out their times.
    // Kept by the asset bundle manager; false for a new one.
    static bool unloadNotDelayCache();
    static void unloadNotDelayCache(bool value);

    // True once the bundle manifest is loaded.
    static bool initalized();
    // Loads the manifest once, then raises onInitalizeFinish.
    static void Initalize();

    // Requests an asset; see AssetBundleManager::LoadAssetAsync. Counts nothing.
    static void LoadAssetAsync(std::string_view path, const AssetLoadCallbck& callback,
                               const Value& userData = {});
    // The script form: `function` runs at most once, with (key, asset, userData) and without
    // the pool flag, and is released right after; an empty function loads without a call back.
    static void LoadAssetAsync(std::string_view path, ScriptLoadFunction function,
                               const Value& userData);

    // Counts one holder in; the new count, or 0 when nothing was counted.
    static int AddReferenceCount(std::string_view path);
    // Counts one holder out (scripts may leave the wait out: 0).
    static void DecReferenceCount(std::string_view path, int releaseWaitTime = 0);
    static void SetReleaseWaitTime(const std::vector<std::string>& paths, int releaseWaitTime);
    // An immediate sweep (after a forced never-used check when `levelUnload`), then the memory
    // clean-up (memoryCleanup).
    static void UnloadUnusedAssets(bool levelUnload);
    static void Unload(std::string_view path);
    // With `pool`, parks `go` keeping the holder's count; otherwise destroys it and counts out.
    static void RecycleAsset(std::string_view path, engine::SceneObject* go, bool pool,
                             int releaseWaitTime = 0);
    static void AddGameObjectPool(std::string_view path, engine::SceneObject* go);
    static void DecGameObjectPool(std::string_view path);
    static void DecAllGameObjectPool();

    // A copy of a scene template asset (or of a live scene object): none for a missing origin
    // or any other kind of object, checked before anything is copied. Without a parent the
    // copy is a root named "<name>(Clone)"; with one it takes the origin's exact name, sits
    // under `parent` at local position zero and local scale one. `path` is not used. Throws
    // engine::BundleError for a component type that componentTypes() does not know.
    static engine::SceneObject* InstantiateGame(engine::Object* origin, engine::Transform* parent,
                                                std::string_view path = {});

    // The engine's unloading of assets that nothing references any more: drops the decoded
    // assets that only their bundles still hold. Returns how many were dropped. The memory
    // clean-up of Util calls this.
    static std::size_t UnloadUnreferencedAssets();

    // The component types scene templates are built with. The registry is the runner's (or a
    // test's), not owned; none selects an empty registry.
    static engine::ComponentTypeRegistry& componentTypes();
    static void SetComponentTypes(engine::ComponentTypeRegistry* registry);

    // The clean-up run at the end of UnloadUnusedAssets; by default UnloadUnreferencedAssets.
    // The application points it at Util::ClearMemory, which also collects the script heap.
    static std::function<void()> memoryCleanup;
};

}  // namespace Orvex
