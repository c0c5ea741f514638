#pragma once
// `orvex run --watch SRC`, the assets' half (the scripts' half is ScriptWatcher): a file changed
// under SRC/assets or SRC/config/json is packed again, by the packer, into the bundle it belongs
// to in the package the client runs from; once no one holds a count on that bundle it is
// unloaded and loaded again, so that whatever asks for it next gets the new contents. What was
// repacked and reloaded is logged. Development builds of a game only; main thread.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"

namespace tools {

class DirectoryWatch;

class AssetWatcher : public engine::Behaviour {
public:
    AssetWatcher();
    ~AssetWatcher() override;

    // Starts watching SRC/assets and SRC/config/json (those that exist) for the package in
    // `packageDir`. Throws std::runtime_error when a directory cannot be watched.
    void Watch(const std::filesystem::path& sourceDir, const std::filesystem::path& packageDir);

    const char* TypeName() const override { return "AssetWatcher"; }

protected:
    void Update() override;

private:
    struct Pending {
        std::string key;
        std::string requestPath;
        bool toldHeld = false;  // the line saying that it waits was logged
    };
    void Repack(const std::filesystem::path& file, const std::string& shown);
    void ReloadPending();

    std::filesystem::path m_source;
    std::filesystem::path m_package;
    std::vector<std::unique_ptr<DirectoryWatch>> m_watches;
    std::vector<Pending> m_pending;
};

}  // namespace tools
