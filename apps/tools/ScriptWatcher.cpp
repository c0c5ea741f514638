/*
 * Each Update polls the watch and takes every changed file that has a module name through three
 * steps: read it, write it into the sandbox, hand the same text to ScriptReloader. A failed read
 * or write is logged and skips that file only. Until Watch has run, Update does nothing.
 */
#include "apps/tools/ScriptWatcher.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "apps/tools/DirectoryWatch.h"
#include "platform/engine/Log.h"
#include "platform/engine/WholeFile.h"
#include "platform/lua/State.h"
#include "src/core/AppFacade.h"
#include "src/core/ManagerName.h"
#include "src/script/LuaManager.h"
#include "src/script/ScriptReloader.h"
#include "src/util/Util.h"

namespace fs = std::filesystem;

namespace tools {

ScriptWatcher::ScriptWatcher() = default;
ScriptWatcher::~ScriptWatcher() = default;

void ScriptWatcher::Watch(const fs::path& sourceDir) {
    // Assigned only once the new watch exists, so a throw leaves any earlier one in place.
    m_watch = std::make_unique<DirectoryWatch>(sourceDir / "lua");
    engine::Log::Info("watch: watching " + m_watch->Root().string());
}

void ScriptWatcher::Update() {
    if (!m_watch) return;
    for (const std::string& relative : m_watch->Poll()) {
        const std::string module = Orvex::ScriptReloader::ModuleName(relative);
        if (module.empty()) continue;
        std::string text;
        try {
            text = engine::ReadWholeFile(m_watch->Root() / relative);
        } catch (const engine::FileReadError& e) {
            engine::Log::Warning("watch: cannot read " + relative + " (" + e.reason() + ")");
            continue;
        }
        // The copy first: a module required later reads the new file, whatever the reload says.
        const fs::path target = fs::path(Orvex::Util::SandBoxPath()) / "lua" / relative;
        std::error_code ec;
        // The error code is not looked at: without the directory the open fails, and the check
        // after close reports it.
        fs::create_directories(target.parent_path(), ec);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out << text;
        // Closed before the check, since buffered bytes may reach the disk only now and a full
        // disk shows only then.
        out.close();
        if (!out) {
            engine::Log::Error("watch: cannot write " + target.string());
            continue;
        }
        auto* lua = ::AppFacade::Instance().GetManager<Orvex::LuaManager>(Orvex::ManagerName::Lua);
        // Without an open Lua state the copy alone is made.
        if (lua && lua->State() && lua->State()->IsOpen())
            Orvex::ScriptReloader::Reload(*lua->State(), module, text, relative);
    }
}

}  // namespace tools
