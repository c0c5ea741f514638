#include <functional>
#include <string>

#include "platform/engine/Application.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/LogRelay.h"
#include "platform/engine/Time.h"
#include "platform/engine/bundle/BuiltinResources.h"
#include "platform/lua/ClassBuilder.h"
#include "platform/lua/Error.h"
#include "platform/lua/NamedCallback.h"
#include "src/bind/BindAll.h"
#include "src/core/Error.h"

namespace Orvex::bind {

namespace {
// The engine offers these as static functions of plain classes or namespaces; the scripts see
// each as a static library, so each needs a type of its own to be registered under.
struct ScreenLibrary {};
struct KeyCodeLibrary {};
struct SleepTimeoutLibrary {};
struct LowMemoryTag {};
}  // namespace

void BindEngineServices(lua::Registry& r) {
    using engine::Application;
    using LogCallback = std::function<void(const std::string&, const std::string&)>;
    using engine::Time;

    lua::ClassBuilder<Application>(r, "Engine", "Application")
        .StaticLibrary()
        .Static("platform", &Application::platform)
        .Static("platformCode", &Application::platformCode)
        .Static("isMobilePlatform", &Application::isMobilePlatform)
        .Static("isPlaying", &Application::isPlaying)
        .Static("runInBackground", &Application::runInBackground)
        .Static("SetRunInBackground", &Application::SetRunInBackground)
        .Static("targetFrameRate", &Application::targetFrameRate)
        .Static("SetTargetFrameRate", &Application::SetTargetFrameRate)
        .Static("sleepTimeout", &Application::sleepTimeout)
        .Static("SetSleepTimeout", &Application::SetSleepTimeout)
        .Static("dataPath", &Application::dataPath)
        .Static("persistentDataPath", &Application::persistentDataPath)
        .Static("streamingAssetsPath", &Application::streamingAssetsPath)
        .Static("Quit", &Application::Quit, lua::Defaults(0))
        // The engine log's lines, each with its level's name ("info", "warning", ...), from the
        // next frame on; returns the id RemoveLogListener takes.
        .Static("AddLogListener",
                [](LogCallback listener) {
                    if (!listener) throw Error("AddLogListener: the listener is nil");
                    return engine::LogRelay::AddListener(
                        [listener](const std::string& line, engine::LogLevel level) {
                            listener(line, std::string(engine::LogLevelName(level)));
                        });
                })
        .Static("RemoveLogListener", &engine::LogRelay::RemoveListener)
        // Called each time the system warns that memory runs low; returns the id
        // RemoveLowMemoryListener takes. The warning comes in the runner's event poll, where a
        // script error would cut the frame short: it is logged.
        .Static(
            "AddLowMemoryListener",
            [](std::function<void()> listener) {
                if (!listener) throw Error("AddLowMemoryListener: the listener is nil");
                return Application::AddLowMemoryListener([listener = std::move(listener)] {
                    try {
                        listener();
                    } catch (const lua::Error& e) {
                        engine::Log::Error("lowMemory: the script listener failed: " + e.Full());
                    }
                });
            })
        .Static("RemoveLowMemoryListener", &Application::RemoveLowMemoryListener);
    lua::RegisterCallback<void(const std::string&, const std::string&)>(r, "Engine.Application",
                                                                        "LogCallback");
    lua::RegisterNamedCallback<void(), LowMemoryTag>(r, "Engine.Application", "LowMemoryCallback");
    // (advertising identifier, tracking enabled, error text). Our engine has no source of such an
    // identifier, so nothing calls one yet.
    lua::RegisterCallback<void(const std::string&, bool, const std::string&)>(
        r, "Engine.Application", "AdvertisingIdentifierCallback");

    lua::ClassBuilder<Time>(r, "Engine", "Time")
        .StaticLibrary()
        .Static("time", &Time::time)
        .Static("deltaTime", &Time::deltaTime)
        .Static("unscaledTime", &Time::unscaledTime)
        .Static("unscaledDeltaTime", &Time::unscaledDeltaTime)
        .Static("realtimeSinceStartup", &Time::realtimeSinceStartup)
        .Static("fixedDeltaTime", &Time::fixedDeltaTime)
        .Static("timeScale", &Time::timeScale)
        .Static("SetTimeScale", &Time::SetTimeScale)
        .Static("frameCount", &Time::frameCount);

    // The screen is the main camera's pixel area.
    lua::ClassBuilder<ScreenLibrary>(r, "Engine", "Screen")
        .StaticLibrary()
        .StaticProperty("width", [] { return engine::Camera::main().PixelWidth(); })
        .StaticProperty("height", [] { return engine::Camera::main().PixelHeight(); });

    lua::ClassBuilder<engine::Input>(r, "Engine", "Input")
        .StaticLibrary()
        .Static("GetKey", &engine::Input::GetKey)
        .Static("GetKeyDown", &engine::Input::GetKeyDown)
        .Static("GetKeyUp", &engine::Input::GetKeyUp);

    lua::ClassBuilder<SleepTimeoutLibrary>(r, "Engine", "SleepTimeout")
        .StaticLibrary()
        .Constant("NeverSleep", engine::SleepTimeout::NeverSleep)
        .Constant("SystemSetting", engine::SleepTimeout::SystemSetting);

    // Assets that ship with the application, by name (the default font, the launch panel's
    // fallbacks); nil for an unknown name.
    lua::ClassBuilder<engine::BuiltinResources>(r, "Engine", "BuiltinResources")
        .StaticLibrary()
        .Static("Find",
                [](const std::string& name) { return engine::BuiltinResources::Find(name); });

    lua::ClassBuilder<KeyCodeLibrary>(r, "Engine", "KeyCode")
        .StaticLibrary()
        .Constant("Escape", engine::KeyCode::Escape);
}

}  // namespace Orvex::bind
