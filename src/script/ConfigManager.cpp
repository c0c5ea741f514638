/*
 * Reads one configuration text per call by opening its bundle, copying the text out and unloading
 * the bundle again, so nothing is cached between calls. Bundle errors are turned into Error, so
 * callers have one type to catch.
 */
#include "src/script/ConfigManager.h"

#include <memory>

#include "platform/engine/bundle/AssetKey.h"
#include "platform/engine/bundle/Bundle.h"
#include "platform/engine/bundle/BundleError.h"
#include "platform/engine/bundle/TextAsset.h"
#include "src/assets/AssetBundleManager.h"
#include "src/core/Error.h"

namespace Orvex {

namespace {

// Unloads the bundle on every way out, the error paths included.
struct UnloadOnExit {
    engine::Bundle& bundle;
    ~UnloadOnExit() { bundle.Unload(true); }
};

}  // namespace

std::string ConfigManager::LoadConfig(const std::string& fileName) {
    if (fileName.empty()) return {};
    // A script-given name must not lead the read out of the configuration directory.
    if (fileName.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
        throw Error("LoadConfig: invalid configuration name " + fileName);
    // For "Items" the bundle is "config/json/items" plus the extension, while the asset inside is
    // still looked up as "Items".
    const std::string bundleName =
        "config/json/" + engine::AsciiLower(fileName) + std::string(engine::kBundleExtension);
    const std::string path = AssetBundleManager::Me().BundleLoadPath(bundleName);
    std::unique_ptr<engine::Bundle> bundle;
    try {
        bundle = engine::Bundle::Open(path);
    } catch (const engine::BundleError& e) {
        throw Error(std::string("LoadConfig: ") + e.what());
    }
    // These three outlive the guarded block: the text and any failure message are held as own
    // strings, so they stay valid after the unload.
    std::string text;
    bool found = false;
    std::string failure;
    {
        // Declared before the asset pointer, so the asset's handle is released first and the
        // unload comes after it.
        UnloadOnExit guard{*bundle};
        try {
            if (auto asset = bundle->LoadAsset<engine::TextAsset>(fileName)) {
                text = asset->Text();
                found = true;
            }
        } catch (const engine::BundleError& e) {
            failure = e.what();
        }
    }
    if (!failure.empty()) throw Error("LoadConfig: " + failure);
    // The flag tells a missing asset from one whose text is empty; the latter is returned as "".
    if (!found) throw Error("LoadConfig: no text asset " + fileName + " in " + path);
    return text;
}

}  // namespace Orvex
