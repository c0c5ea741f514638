#pragma once
// The loader facade's path to the asset bundle manager: one static forwarder per manager
// operation the facade uses, each with the manager's contract (AssetBundleManager.h).

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/SceneObject.h"
#include "src/assets/AssetLoadCallbck.h"

namespace Orvex {

class AssetReleaseLoader {
public:
    static bool IsInitalizeFinish();
    static void Initalize();
    static void LoadAssetAsync(std::string_view path, const AssetLoadCallbck& callback,
                               const Value& userData);
    static int AddReferenceCount(std::string_view path);
    static void DecReferenceCount(std::string_view path, int releaseWaitTime);
    static void SetReleaseWaitTime(const std::vector<std::string>& paths, int releaseWaitTime);
    static void UnloadUnusedAssets(bool immed, bool levelUnload);
    static void CheckNeverUsedAssets(bool forced);
    static void Unload(std::string_view path);
    static void AddGameObjectPool(std::string_view path, engine::SceneObject* go);
    static void DecGameObjectPool(std::string_view path);
    static void DecAllGameObjectPool();
    static std::size_t UnloadUnreferencedAssets();
    static bool unloadNotDelayCache();
    static void unloadNotDelayCache(bool value);
};

}  // namespace Orvex
