// The loading functions of UIUtil: each wraps the script's function into a loader callback
// that acts on the answer, calls the function once and drops it.

#include <memory>

#include "platform/engine/Log.h"
#include "platform/engine/bundle/Texture.h"
#include "src/assets/GResources.h"
#include "src/ui/UIUtil.h"

namespace Orvex {

namespace {

// The script function, shared by every copy the loader makes of its callback, so that the one
// call can drop it for all of them.
using Slot = std::shared_ptr<UIUtil::LoadCallback>;

// Runs `make` for a live callback and hands its result to the callback once.
template <class Make>
AssetLoadCallbck Once(UIUtil::LoadCallback callback, Make make) {
    auto slot = std::make_shared<UIUtil::LoadCallback>(std::move(callback));
    return [slot, make](const std::string& path, engine::Object* asset, const Value& userData,
                        bool pool) {
        if (!*slot) return;
        engine::Object* result = make(path, asset, pool);
        UIUtil::LoadCallback call = std::move(*slot);
        *slot = nullptr;
        call(path, result, userData);
    };
}

// Loads `path`; with no callback nothing acts on the answer (nothing is instantiated or counted).
template <class Make>
void LoadFor(std::string_view path, UIUtil::LoadCallback callback, const Value& useData,
             Make make) {
    GResources::LoadAssetAsync(
        path, callback ? Once(std::move(callback), make) : AssetLoadCallbck{}, useData);
}

}  // namespace

void UIUtil::GetUI(std::string_view path, LoadCallback callback, const Value& useData) {
    LoadFor(path, std::move(callback), useData,
            [](const std::string& key, engine::Object* asset, bool pool) -> engine::Object* {
                if (pool) {
                    auto* go = dynamic_cast<engine::SceneObject*>(asset);
                    if (go) {
                        go->GetTransform().SetParent(GetUIRoot());
                        go->GetTransform().SetLocalPosition({0, 0, 0});
                        go->GetTransform().SetLocalScale({1, 1, 1});
                    }
                    return go;
                }
                GResources::AddReferenceCount(key);
                return GResources::InstantiateGame(asset, GetUIRoot(), key);
            });
}

void UIUtil::GetAsset(std::string_view path, LoadCallback callback, const Value& useData) {
    LoadFor(path, std::move(callback), useData,
            [](const std::string& key, engine::Object* asset, bool pool) -> engine::Object* {
                if (pool) return asset;
                GResources::AddReferenceCount(key);
                engine::SceneObject* clone = GResources::InstantiateGame(asset, nullptr, key);
                // Only templates can be cloned; an answer of another kind is the caller's
                // mistake, reported here rather than thrown into the loader's frame work.
                if (!clone) {
                    engine::Log::Error("GetAsset: " + key +
                                       " is not a UI template; nothing to "
                                       "clone");
                    return nullptr;
                }
                clone->SetName(asset->Name());
                return clone;
            });
}

void UIUtil::GetTexture(std::string_view path, LoadCallback callback, const Value& useData) {
    LoadFor(path, std::move(callback), useData,
            [](const std::string& key, engine::Object* asset, bool) -> engine::Object* {
                GResources::AddReferenceCount(key);
                return dynamic_cast<engine::Texture*>(asset);
            });
}

void UIUtil::RecyTexture(std::string_view path, int releaseWaitTime) {
    GResources::DecReferenceCount(path, releaseWaitTime);
}

}  // namespace Orvex
