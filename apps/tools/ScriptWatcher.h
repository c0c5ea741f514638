#pragma once
// `orvex run --watch SRC`: each frame, the scripts changed under SRC/lua are copied into the
// directory the runtime runs them from (SandBoxPath + "lua") and reloaded in the running
// runtime (see ScriptReloader). Development builds of a game only; main thread.

#include <filesystem>
#include <memory>

#include "platform/engine/Behaviour.h"

namespace tools {

class DirectoryWatch;

class ScriptWatcher : public engine::Behaviour {
public:
    ScriptWatcher();
    ~ScriptWatcher() override;

    // Starts watching SRC/lua. Throws std::runtime_error when it is not a directory.
    void Watch(const std::filesystem::path& sourceDir);

    const char* TypeName() const override { return "ScriptWatcher"; }

protected:
    void Update() override;

private:
    std::unique_ptr<DirectoryWatch> m_watch;
};

}  // namespace tools
