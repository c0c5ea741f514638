// The manifest, the key and path rules and the load path of the asset bundle manager.
#include "src/assets/AssetBundleManager.h"

#include <filesystem>
#include <map>

#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/bundle/AssetKey.h"
#include "platform/engine/bundle/Bundle.h"
#include "platform/engine/bundle/BundleError.h"

namespace Orvex {

namespace {

// Depth-first walk of the manifest graph that keeps every edge except the ones closing a
// cycle, so that each bundle on a cycle still loads (after the others) instead of all of them
// waiting for each other for ever.
class CycleBreaker {
public:
    CycleBreaker(const engine::BundleManifest& manifest, AssetKeyMap<std::vector<std::string>>& out)
        : m_manifest(manifest), m_out(out) {}

    // Cycles named one per line up to this many; the rest are counted in one line.
    static constexpr std::size_t kMaxReported = 100;

    void Run() {
        for (const std::string& key : m_manifest.GetAllAssetBundles())
            if (m_state[key] == 0) Visit(key);
        if (m_cycles > kMaxReported)
            engine::Log::Error("AssetBundleManager: " + std::to_string(m_cycles - kMaxReported) +
                               " more dependency cycles; the dependency that closes each is "
                               "ignored as well");
    }

private:
    // With a stack of our own: a manifest may hold chains thousands deep.
    void Visit(const std::string& root) {
        struct Pending {
            std::string key;
            std::vector<std::string> deps;
            std::size_t next = 0;
            std::vector<std::string> kept;
        };
        std::vector<Pending> stack;
        // m_path and stack grow and shrink together. The state stored is the place in m_path plus
        // one, so that the first place is not mistaken for kUnvisited.
        const auto enter = [&](const std::string& key) {
            m_path.push_back(key);
            m_state[key] = static_cast<long>(m_path.size());
            stack.push_back({key, m_manifest.GetDirectDependencies(key), 0, {}});
        };
        enter(root);
        while (!stack.empty()) {
            Pending& top = stack.back();
            if (top.next < top.deps.size()) {
                const std::string dep = top.deps[top.next++];
                const long state = m_state[dep];
                // A positive state means dep is still on the path, so this edge closes a cycle.
                // With a -> b -> c -> a the states are 1, 2 and 3; at c the edge to a finds 1, is
                // reported from m_path[0] and left out, while a keeps b and b keeps c.
                if (state > 0) {
                    Report(top.key, static_cast<std::size_t>(state - 1));
                    continue;
                }
                // Kept before entering: enter pushes onto stack, which may move its elements, so
                // top must not be used after it.
                top.kept.push_back(dep);
                if (state == kUnvisited) enter(dep);
                continue;
            }
            m_out[top.key] = std::move(top.kept);
            // From here on, an edge to this bundle closes no cycle and is kept without another
            // visit.
            m_state[top.key] = kDone;
            m_path.pop_back();
            stack.pop_back();
        }
    }

    // The cycle runs from m_path[start] to the end of the path and back. A long one is named
    // by its ends only: a manifest can close thousands of cycles thousands of bundles long,
    // and spelling each out whole would cost time and log in the square of that.
    void Report(const std::string& from, std::size_t start) {
        // A manifest of 200,000 bundles can close hundreds of thousands of cycles.
        if (++m_cycles > kMaxReported) return;
        constexpr std::size_t kHead = 4;
        constexpr std::size_t kTail = 3;
        const std::string& to = m_path[start];
        const std::size_t length = m_path.size() - start;
        std::string cycle;
        const auto add = [&](std::size_t i) { cycle += m_path[i] + " -> "; };
        if (length <= kHead + kTail + 1) {
            for (std::size_t i = start; i < m_path.size(); ++i) add(i);
        } else {
            for (std::size_t i = start; i < start + kHead; ++i) add(i);
            cycle += "... (" + std::to_string(length - kHead - kTail) + " more) -> ";
            for (std::size_t i = m_path.size() - kTail; i < m_path.size(); ++i) add(i);
        }
        cycle += to;
        engine::Log::Error("AssetBundleManager: dependency cycle " + cycle +
                           "; the dependency of " + from + " on " + to + " is ignored");
    }

    static constexpr long kUnvisited = 0;
    static constexpr long kDone = -1;

    const engine::BundleManifest& m_manifest;
    AssetKeyMap<std::vector<std::string>>& m_out;
    // kUnvisited, kDone, or (while on the current path) its position there plus one.
    AssetKeyMap<long> m_state;
    std::vector<std::string> m_path;
    std::size_t m_cycles = 0;
};

}  // namespace

void AssetBundleManager::LoadAssetBundleManifest() {
    if (m_AssetBundleManifest) return;
    const std::string path = BundleLoadPath(engine::kManifestBundleName);
    std::unique_ptr<engine::Bundle> bundle;
    try {
        bundle = engine::Bundle::Open(path);
        m_AssetBundleManifest =
            bundle->LoadAsset<engine::BundleManifest>(engine::kManifestAssetName);
        if (!m_AssetBundleManifest)
            engine::Log::Error("AssetBundleManager: the manifest bundle " + path +
                               " is damaged: it holds no asset \"" +
                               std::string(engine::kManifestAssetName) +
                               "\"; bundles load without their dependencies");
    } catch (const engine::BundleMissingError&) {
        return;
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("AssetBundleManager: the manifest bundle is damaged (") +
                           e.what() + "); bundles load without their dependencies");
    }
    if (bundle) bundle->Unload(false);
    if (m_AssetBundleManifest) {
        m_dependencies.clear();
        CycleBreaker(*m_AssetBundleManifest, m_dependencies).Run();
        m_packedBundles.clear();
        for (std::string& key : m_AssetBundleManifest->GetAllAssetBundles())
            m_packedBundles.insert(std::move(key));
    }
}

// nullopt means that no manifest is loaded; a bundle the manifest does not know gives an empty
// list, like one without dependencies. Edges that closed a cycle are already gone, so waiting for
// each bundle listed cannot go round in a circle.
std::optional<std::vector<std::string>> AssetBundleManager::GetAssetBundleDirectDependencies(
    std::string_view path) const {
    if (!m_AssetBundleManifest) return std::nullopt;
    std::string key(path);
    if (key.find(m_bundleExtension) == std::string::npos) key += m_bundleExtension;
    auto it = m_dependencies.find(key);
    if (it == m_dependencies.end()) return std::vector<std::string>{};
    return it->second;
}

// A file in the persistent data directory wins over the one of the same name in streaming assets.
// The latter path is returned unchecked, so opening it may still fail.
std::string AssetBundleManager::BundleLoadPath(std::string_view path) const {
    std::string writable = engine::Application::persistentDataPath() + "/" + std::string(path);
    std::error_code ec;
    if (std::filesystem::is_regular_file(writable, ec)) return writable;
    return engine::Application::streamingAssetsPath() + "/" + std::string(path);
}

void AssetBundleManager::LoadAssetAsync(std::string_view path, const AssetLoadCallbck& callback,
                                        const Value& userData) {
    std::string key = engine::AssetKeyOf(path);
    if (path.empty()) {
        if (callback) callback(key, nullptr, userData, false);
        return;
    }
    if (TakeFromPool(key, callback, userData)) return;
    // The load goes on as before (it answers with no asset), but says why, once per path in
    // each throttle interval however many callers ask.
    if (m_AssetBundleManifest && !m_packedBundles.count(key)) {
        engine::Log::WarningThrottled(
            engine::Log::Key("missing asset", key),
            "AssetBundleManager: the package has no asset " + std::string(path) + " (" + key + ")");
    }

    auto it = m_AssetResourceList.find(key);
    if (it == m_AssetResourceList.end()) {
        auto record = std::make_unique<AssetResourceObject>(*this, key, engine::AssetNameOf(path));
        CheckCachedReleaseWaitTime(*record);
        it = m_AssetResourceList.emplace(key, std::move(record)).first;
    }
    AssetResourceObject& record = *it->second;
    if (record.loaded()) {
        // What the record's LoadAssetAsync would do at once, without wrapping the completion.
        Complete(record, key, callback, userData);
        return;
    }
    record.LoadAssetAsync(
        [this, &record, key, callback, userData] { Complete(record, key, callback, userData); });
}

void AssetBundleManager::Complete(AssetResourceObject& record, const std::string& key,
                                  const AssetLoadCallbck& callback, const Value& userData) {
    // The record is used again after the callback, so the callback must not cause its removal.
    if (callback) callback(key, record.GetLoadObject(), userData, false);
    record.Wanna();
}

AssetBundleObject& AssetBundleManager::AssetBundleRecord(std::string_view path) {
    std::string key = engine::AsciiLower(path);
    auto it = m_AssetBundleList.find(key);
    if (it == m_AssetBundleList.end()) {
        it = m_AssetBundleList.emplace(key, std::make_unique<AssetBundleObject>(*this, key)).first;
        CheckCachedReleaseWaitTime(*it->second);
    }
    return *it->second;
}

AssetBundleObject& AssetBundleManager::LoadAssetBundleAsync(std::string_view path) {
    AssetBundleObject& record = AssetBundleRecord(path);
    if (record.loaded() || record.loading()) return record;
    // No completion is passed: the caller follows the load through the returned record, which may
    // not be loaded yet.
    record.LoadAssetAsync({});
    return record;
}

AssetBundleObject* AssetBundleManager::FindAssetBundle(std::string_view path) const {
    auto it = m_AssetBundleList.find(engine::AsciiLower(path));
    return it == m_AssetBundleList.end() ? nullptr : it->second.get();
}

void AssetBundleManager::ReportDamagedBundle(const std::string& path, const std::string& reason) {
    // insert reports false for a path seen before, so each path is warned about once, however
    // often opening it fails.
    if (!m_reportedDamaged.insert(path).second) return;
    engine::Log::Warning("AssetBundleManager: cannot open the bundle " + reason);
}

AssetResourceObject* AssetBundleManager::FindAssetResource(std::string_view key) const {
    auto it = m_AssetResourceList.find(key);
    return it == m_AssetResourceList.end() ? nullptr : it->second.get();
}

std::size_t AssetBundleManager::UnloadUnreferencedAssets() {
    std::size_t dropped = 0;
    // A record whose assetBundle() is null adds nothing to the count.
    for (auto& [key, record] : m_AssetBundleList)
        if (engine::Bundle* bundle = record->assetBundle())
            dropped += bundle->DropUnreferencedAssets();
    return dropped;
}

}  // namespace Orvex
