/*
 * Passes the loader facade's requests on to the one AssetBundleManager instance. Every method is a
 * single forwarding call through the helper M(), with arguments and results handed over unchanged,
 * so checks, counts and release timing are decided in the manager. The class keeps no state of its
 * own, which is why its methods can be static.
 */
#include "src/assets/AssetReleaseLoader.h"

#include "src/assets/AssetBundleManager.h"

namespace Orvex {

namespace {
// Asks for the singleton on each call instead of storing a reference, so nothing here depends on
// when the manager came into being.
AssetBundleManager& M() {
    return AssetBundleManager::Me();
}
}  // namespace

bool AssetReleaseLoader::IsInitalizeFinish() {
    return M().IsInitalizeFinish();
}
void AssetReleaseLoader::Initalize() {
    M().Initalize();
}
void AssetReleaseLoader::LoadAssetAsync(std::string_view path, const AssetLoadCallbck& callback,
                                        const Value& userData) {
    M().LoadAssetAsync(path, callback, userData);
}
int AssetReleaseLoader::AddReferenceCount(std::string_view path) {
    return M().AddReferenceCount(path);
}
void AssetReleaseLoader::DecReferenceCount(std::string_view path, int releaseWaitTime) {
    M().DecReferenceCount(path, releaseWaitTime);
}
void AssetReleaseLoader::SetReleaseWaitTime(const std::vector<std::string>& paths,
                                            int releaseWaitTime) {
    M().SetReleaseWaitTime(paths, releaseWaitTime);
}
void AssetReleaseLoader::UnloadUnusedAssets(bool immed, bool levelUnload) {
    M().UnloadUnusedAssets(immed, levelUnload);
}
void AssetReleaseLoader::CheckNeverUsedAssets(bool forced) {
    M().CheckNeverUsedAssets(forced);
}
void AssetReleaseLoader::Unload(std::string_view path) {
    M().Unload(path);
}
void AssetReleaseLoader::AddGameObjectPool(std::string_view path, engine::SceneObject* go) {
    M().AddGameObjectPool(path, go);
}
void AssetReleaseLoader::DecGameObjectPool(std::string_view path) {
    M().DecGameObjectPool(path);
}
void AssetReleaseLoader::DecAllGameObjectPool() {
    M().DecAllGameObjectPool();
}
std::size_t AssetReleaseLoader::UnloadUnreferencedAssets() {
    return M().UnloadUnreferencedAssets();
}
// Getter and setter share one name and differ only by parameter; the flag itself stays in the
// manager.
bool AssetReleaseLoader::unloadNotDelayCache() {
    return M().unloadNotDelayCache();
}
void AssetReleaseLoader::unloadNotDelayCache(bool value) {
    M().unloadNotDelayCache(value);
}

}  // namespace Orvex
