#include <filesystem>
#include <system_error>

#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "src/core/AppFacade.h"
#include "src/core/ManagerName.h"
#include "src/util/IScriptRuntime.h"
#include "src/util/Util.h"

namespace fs = std::filesystem;

namespace Orvex {

namespace {

std::function<void()>& UnloadUnusedAssets() {
    static std::function<void()> hook;
    return hook;
}

bool NonEmptyDirectory(const fs::path& dir) {
    std::error_code ec;
    return fs::is_directory(dir, ec) && !fs::is_empty(dir, ec) && !ec;
}

}  // namespace

void Util::ClearMemory() {
    // Native memory is freed as it is released, so there is no heap of our own to collect.
    if (const auto& unload = UnloadUnusedAssets()) unload();
    if (auto* lua = AppFacade::Instance().GetManager<IScriptRuntime>(ManagerName::Lua))
        lua->LuaGC();
}

void Util::SetUnloadUnusedAssetsHook(std::function<void()> hook) {
    UnloadUnusedAssets() = std::move(hook);
}

void Util::Log(std::string_view str) {
    engine::Log::Info(str);
}

void Util::LogWarning(std::string_view str) {
    engine::Log::Warning(str);
}

void Util::LogError(std::string_view str) {
    engine::Log::Error(str);
}

bool Util::CheckEnvironment() {
    return true;
}

int Util::CheckRuntimeFile() {
    // The development environment is a run from a checkout: platform code 0. A device, or any
    // packaged desktop build, has nothing to check.
    if (engine::Application::platformCode() != 0) return 0;
    const fs::path package = engine::Application::streamingAssetsPath();
    std::error_code ec;
    if (package.empty() || !NonEmptyDirectory(package) ||
        !fs::is_regular_file(package / "files.dat", ec))
        return -1;
    const std::string& checkout = engine::Application::dataPath();
    if (checkout.empty() || !NonEmptyDirectory(fs::path(checkout) / "src" / "script" / "bind"))
        return -2;
    return 0;
}

}  // namespace Orvex
