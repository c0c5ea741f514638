// The path-keyed pool of the asset bundle manager: recycled instances parked under their asset
// key, handed to the next request of that key.
#include "platform/engine/Log.h"
#include "platform/engine/World.h"
#include "platform/engine/bundle/AssetKey.h"
#include "src/assets/AssetBundleManager.h"

namespace Orvex {

namespace {

void DestroyIfAlive(engine::SceneObject* go) {
    if (go) go->GetWorld().Destroy(*go);
}

}  // namespace

void AssetBundleManager::AddGameObjectPool(std::string_view path, engine::SceneObject* go) {
    // The request path or the key a callback handed out: both park where the next request looks.
    std::string key = engine::AssetKeyOf(path);
    if (!go) {
        engine::Log::Warning("AddGameObjectPool: no instance to park for " + key);
        return;
    }
    if (!m_parkedInstances.insert(go->InstanceId()).second) {
        engine::Log::Warning("AddGameObjectPool: " + go->Name() + " is already parked");
        return;
    }
    // The asset name keeps its letter case: the loaded record's name (a key has lost the case),
    // else the path's.
    std::string name;
    if (const AssetResourceObject* record = FindAssetResource(key)) {
        name = record->bundleName();
    } else {
        std::string_view request = path;
        if (engine::EndsWithBundleExtension(request))
            request.remove_suffix(engine::kBundleExtension.size());
        name = engine::AssetNameOf(request);
    }
    auto entry = std::make_unique<AssetPoolObject>(*this, key, std::move(name));
    entry->SetLoadObject(go);
    m_AssetPoolList.push_back(std::move(entry));
    m_poolIndex[key].push_back(std::prev(m_AssetPoolList.end()));
}

bool AssetBundleManager::TakeFromPool(const std::string& key, const AssetLoadCallbck& callback,
                                      const Value& userData) {
    auto index = m_poolIndex.find(key);
    if (index == m_poolIndex.end()) return false;
    while (index != m_poolIndex.end() && !index->second.empty()) {
        PoolList::iterator entry = index->second.front();
        engine::SceneObject* instance = (*entry)->GetLoadObject();
        // Gone before the callback runs, so that a callback asking again or recycling sees a
        // pool without this entry.
        index->second.pop_front();
        if (index->second.empty()) m_poolIndex.erase(index);
        m_parkedInstances.erase((*entry)->instanceId());
        m_AssetPoolList.erase(entry);
        if (instance) {
            if (callback) callback(key, instance, userData, true);
            return true;
        }
        // Destroyed elsewhere: never handed out; the count it carried goes back.
        DecReferenceCount(key, 0);
        index = m_poolIndex.find(key);
    }
    return false;
}

void AssetBundleManager::DecGameObjectPool(std::string_view path) {
    std::string key = engine::AssetKeyOf(path);
    auto index = m_poolIndex.find(key);
    if (index == m_poolIndex.end() || index->second.empty()) return;
    PoolList::iterator entry = index->second.front();
    engine::SceneObject* instance = (*entry)->GetLoadObject();
    index->second.pop_front();
    if (index->second.empty()) m_poolIndex.erase(index);
    m_parkedInstances.erase((*entry)->instanceId());
    m_AssetPoolList.erase(entry);
    DestroyIfAlive(instance);
    DecReferenceCount(key, 0);
}

void AssetBundleManager::DecAllGameObjectPool() {
    PoolList entries;
    entries.swap(m_AssetPoolList);
    m_poolIndex.clear();
    m_parkedInstances.clear();
    for (auto& entry : entries) {
        DestroyIfAlive(entry->GetLoadObject());
        DecReferenceCount(entry->assetPath(), 0);
    }
}

std::size_t AssetBundleManager::PoolCount(std::string_view key) const {
    auto it = m_poolIndex.find(key);
    return it == m_poolIndex.end() ? 0 : it->second.size();
}

const AssetPoolObject* AssetBundleManager::FirstPooled(std::string_view key) const {
    auto it = m_poolIndex.find(key);
    return it == m_poolIndex.end() || it->second.empty() ? nullptr : it->second.front()->get();
}

}  // namespace Orvex
