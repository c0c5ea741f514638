/*
 * Gives scripts and framework code their entry point for assets, passing loading, counting,
 * pooling and release to AssetReleaseLoader. What it adds itself is the run-once wrapper for
 * script functions, the order of steps when unloading or recycling, and the building of instances.
 * Shared state is limited to the finish event, the clean-up function and a borrowed component
 * registry, which must be set before templates with components are instantiated.
 */
#include "src/assets/GResources.h"
#include "src/util/Util.h"

#include <memory>

#include "platform/engine/World.h"
#include "platform/engine/bundle/Instantiate.h"
#include "platform/engine/bundle/SceneTemplate.h"
#include "src/assets/AssetReleaseLoader.h"

namespace Orvex {

namespace {

// Not owned: the registry must stay alive until it is replaced or set to null here.
engine::ComponentTypeRegistry* g_componentTypes = nullptr;

engine::ComponentTypeRegistry& EmptyRegistry() {
    static engine::ComponentTypeRegistry empty;
    return empty;
}

}  // namespace

void InitalizeEvent::Invoke() const {
    // Copied: a listener may add or remove listeners.
    auto listeners = m_listeners;
    // Because the copy is walked, a listener added during the round first runs on the next Invoke,
    // and one removed during it still runs this time.
    for (const auto& listener : listeners)
        if (listener) listener();
}

InitalizeEvent GResources::onInitalizeFinish;
bool GResources::unloadNotDelayCache() {
    return AssetReleaseLoader::unloadNotDelayCache();
}
void GResources::unloadNotDelayCache(bool value) {
    AssetReleaseLoader::unloadNotDelayCache(value);
}
// The general clean-up: unreferenced assets out of their bundles, then a full collection of the
// script runtime.
std::function<void()> GResources::memoryCleanup = [] { Util::ClearMemory(); };

bool GResources::initalized() {
    return AssetReleaseLoader::IsInitalizeFinish();
}

void GResources::Initalize() {
    AssetReleaseLoader::Initalize();
    onInitalizeFinish.Invoke();
}

void GResources::LoadAssetAsync(std::string_view path, const AssetLoadCallbck& callback,
                                const Value& userData) {
    AssetReleaseLoader::LoadAssetAsync(path, callback, userData);
}

void GResources::LoadAssetAsync(std::string_view path, ScriptLoadFunction function,
                                const Value& userData) {
    AssetLoadCallbck wrapper;
    if (function) {
        // Held through a shared pointer so that all copies of the wrapper see the same function;
        // once one copy has run it, the others find it empty and return.
        auto held = std::make_shared<ScriptLoadFunction>(std::move(function));
        wrapper = [held](const std::string& key, engine::Object* asset, const Value& data, bool) {
            if (!*held) return;
            // Released before the call, so that the function runs at most once even when it
            // requests the same path again from inside.
            ScriptLoadFunction call = std::move(*held);
            *held = nullptr;
            call(key, asset, data);
        };
    }
    AssetReleaseLoader::LoadAssetAsync(path, wrapper, userData);
}

int GResources::AddReferenceCount(std::string_view path) {
    return AssetReleaseLoader::AddReferenceCount(path);
}

void GResources::DecReferenceCount(std::string_view path, int releaseWaitTime) {
    AssetReleaseLoader::DecReferenceCount(path, releaseWaitTime);
}

void GResources::SetReleaseWaitTime(const std::vector<std::string>& paths, int releaseWaitTime) {
    AssetReleaseLoader::SetReleaseWaitTime(paths, releaseWaitTime);
}

void GResources::UnloadUnusedAssets(bool levelUnload) {
    // The forced check goes first, so that records it releases can be taken by the immediate sweep
    // that follows.
    if (levelUnload) AssetReleaseLoader::CheckNeverUsedAssets(true);
    AssetReleaseLoader::UnloadUnusedAssets(true, levelUnload);
    // Comes last, when the sweep has already let go of its assets; an empty function skips this
    // step.
    if (memoryCleanup) memoryCleanup();
}

void GResources::Unload(std::string_view path) {
    AssetReleaseLoader::Unload(path);
}

void GResources::RecycleAsset(std::string_view path, engine::SceneObject* go, bool pool,
                              int releaseWaitTime) {
    // Parking does not count out: the pooled object still stands for its holder.
    if (pool) {
        AddGameObjectPool(path, go);
        return;
    }
    // The instance goes before its count, so the asset is not released while the copy still uses
    // it. A null object still counts out.
    if (go) go->GetWorld().Destroy(*go);
    DecReferenceCount(path, releaseWaitTime);
}

void GResources::AddGameObjectPool(std::string_view path, engine::SceneObject* go) {
    AssetReleaseLoader::AddGameObjectPool(path, go);
}

void GResources::DecGameObjectPool(std::string_view path) {
    AssetReleaseLoader::DecGameObjectPool(path);
}

void GResources::DecAllGameObjectPool() {
    AssetReleaseLoader::DecAllGameObjectPool();
}

engine::SceneObject* GResources::InstantiateGame(engine::Object* origin, engine::Transform* parent,
                                                 std::string_view) {
    // Covers both a null origin and one already destroyed.
    if (!origin || !origin->IsAlive()) return nullptr;
    engine::SceneObject* copy = nullptr;
    if (auto* sceneTemplate = dynamic_cast<engine::SceneTemplateAsset*>(origin))
        copy = &engine::Instantiate(*sceneTemplate, componentTypes());
    else if (auto* object = dynamic_cast<engine::SceneObject*>(origin))
        copy = &engine::Instantiate(*object, componentTypes());
    else
        return nullptr;
    if (!parent) {
        copy->SetName(engine::CloneName(origin->Name()));
        return copy;
    }
    copy->SetName(origin->Name());
    engine::Transform& t = copy->GetTransform();
    // Parent first, so that the local values are set relative to it: under a parent at (5, 0, 0)
    // with scale 2, the copy sits at (5, 0, 0) and appears at scale 2. Rotation is not set here.
    t.SetParent(parent);
    t.SetLocalPosition(engine::Vector3(0, 0, 0));
    t.SetLocalScale(engine::Vector3(1, 1, 1));
    return copy;
}

std::size_t GResources::UnloadUnreferencedAssets() {
    return AssetReleaseLoader::UnloadUnreferencedAssets();
}

engine::ComponentTypeRegistry& GResources::componentTypes() {
    // Falls back to a shared empty registry, so callers get a valid reference even when none was
    // set.
    return g_componentTypes ? *g_componentTypes : EmptyRegistry();
}

void GResources::SetComponentTypes(engine::ComponentTypeRegistry* registry) {
    g_componentTypes = registry;
}

}  // namespace Orvex
