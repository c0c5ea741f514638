/*
 * Each Update polls the directory watches, has every changed file's bundle packed again and queues
 * that bundle in m_pending, then tries to reload what is queued. Packing comes first, so a reload
 * in the same frame reads the new file. An entry stays queued across frames until the bundle
 * manager reports it reloaded or not loaded. Before Watch has run there is nothing to poll, and
 * Update does nothing.
 */
#include "apps/tools/AssetWatcher.h"

#include <algorithm>

#include "apps/orvex-pack/Packer.h"
#include "apps/tools/DirectoryWatch.h"
#include "platform/engine/Log.h"
#include "src/assets/AssetBundleManager.h"
#include "src/assets/GResources.h"

namespace fs = std::filesystem;

namespace tools {

// Defined here because the header only forward-declares DirectoryWatch, and destroying the
// unique_ptrs needs the complete type.
AssetWatcher::AssetWatcher() = default;
AssetWatcher::~AssetWatcher() = default;

void AssetWatcher::Watch(const fs::path& sourceDir, const fs::path& packageDir) {
    m_source = sourceDir;
    m_package = packageDir;
    for (const fs::path& dir : {sourceDir / "assets", sourceDir / "config" / "json"}) {
        if (!fs::is_directory(dir)) continue;
        m_watches.push_back(std::make_unique<DirectoryWatch>(dir));
        engine::Log::Info("watch: watching " + dir.string());
    }
}

void AssetWatcher::Update() {
    for (const auto& watch : m_watches) {
        for (const std::string& relative : watch->Poll()) {
            const fs::path file = watch->Root() / relative;
            // A file removed or renamed away leaves its bundle as it was.
            if (!fs::is_regular_file(file)) continue;
            // The log names the file from the source root: "ui/a.png" under the assets watch is
            // shown as "assets/ui/a.png".
            Repack(file, file.lexically_relative(m_source).generic_string());
        }
    }
    if (!m_pending.empty()) ReloadPending();
}

void AssetWatcher::Repack(const fs::path& file, const std::string& shown) {
    orvex_pack::PackOptions options;
    options.source = m_source;
    options.output = m_package;
    // The client's own types: a template is checked as the packer checks it.
    options.componentTypes = &Orvex::GResources::componentTypes();
    orvex_pack::RepackedBundle bundle;
    try {
        bundle = orvex_pack::RepackBundle(options, file);
    } catch (const orvex_pack::PackError& e) {
        engine::Log::Error(std::string("watch: ") + e.what() + "; the package keeps " +
                           "the bundle it had");
        // Nothing is queued for a failed pack; an entry left by an earlier successful one stays.
        return;
    }
    engine::Log::Info("watch: packed " + shown + " again into " + bundle.key);
    auto same = [&](const Pending& p) { return p.key == bundle.key; };
    // Two changed files of one bundle, or a second change while it waits, share one entry, which
    // keeps its toldHeld.
    if (std::none_of(m_pending.begin(), m_pending.end(), same))
        m_pending.push_back({bundle.key, bundle.requestPath});
}

void AssetWatcher::ReloadPending() {
    using Reload = Orvex::AssetBundleManager::Reload;
    std::erase_if(m_pending, [](Pending& p) {
        switch (Orvex::AssetBundleManager::Me().ReloadChangedBundle(p.requestPath)) {
            case Reload::Reloaded:
                engine::Log::Info("watch: reloaded " + p.key);
                return true;
            case Reload::NotLoaded:
                engine::Log::Info("watch: " + p.key + " was not loaded; its next load reads " +
                                  "the new file");
                return true;
            case Reload::Held:
                if (!p.toldHeld)
                    engine::Log::Info("watch: " + p.key +
                                      " is held; it reloads once no one holds a count on it");
                // The entry is tried again on the next Update; the flag limits the log to one line
                // per wait instead of one per frame.
                p.toldHeld = true;
                return false;
        }
        return false;
    });
}

}  // namespace tools
