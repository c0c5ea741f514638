/*
 * Checks a relative path, places it under the persistent data directory and hands the result to
 * the capture callback held in a function-local static. SetScreenCapture must have installed a
 * callback first, otherwise CaptureScreen logs a warning and returns false.
 */
#include <filesystem>
#include <system_error>

#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "src/core/Error.h"
#include "src/util/Util.h"

namespace fs = std::filesystem;

namespace Orvex {

namespace {

Util::ScreenCapture& Capture() {
    static Util::ScreenCapture capture;
    return capture;
}

}  // namespace

void Util::SetScreenCapture(ScreenCapture capture) {
    Capture() = std::move(capture);
}

bool Util::CaptureScreen(const std::string& path) {
    const fs::path rel(path);
    if (path.empty() || rel.is_absolute())
        throw Error("CaptureScreen: \"" + path + "\" is not a relative path");
    // Whole components are compared, so "shots/../a.png" is refused while "a..b.png" passes.
    for (const fs::path& part : rel)
        if (part == "..") throw Error("CaptureScreen: \"" + path + "\" leaves the data directory");
    if (!Capture()) {
        engine::Log::Warning("CaptureScreen: no display draws the client; nothing is captured");
        return false;
    }
    const fs::path file = fs::path(engine::Application::persistentDataPath()) / rel;
    std::error_code ec;
    // The error code is dropped, so a directory that cannot be made does not stop the callback
    // from running.
    fs::create_directories(file.parent_path(), ec);
    Capture()(file.string());
    return true;
}

}  // namespace Orvex
