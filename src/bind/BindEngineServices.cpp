#include <functional>
#include <string>
#include <tuple>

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
struct LifeTag {};
struct ScreenTag {};
struct TouchPhaseLibrary {};

const char* LifeEventName(engine::LifeEvent event) {
    switch (event) {
        case engine::LifeEvent::WillEnterBackground:
            return "willEnterBackground";
        case engine::LifeEvent::DidEnterBackground:
            return "didEnterBackground";
        case engine::LifeEvent::WillEnterForeground:
            return "willEnterForeground";
        case engine::LifeEvent::DidEnterForeground:
            return "didEnterForeground";
        case engine::LifeEvent::Terminate:
            return "terminate";
    }
    return "";
}

// A script listener called from the runner's event poll or the input's frame start, where a
// script error would cut the frame short: it is logged under `what`.
template <class... A>
std::function<void(A...)> Logged(std::function<void(A...)> listener, const char* what) {
    if (!listener) throw Error(std::string(what) + ": the listener is nil");
    return [listener = std::move(listener), what](A... args) {
        try {
            listener(args...);
        } catch (const lua::Error& e) {
            engine::Log::Error(std::string(what) + ": the script listener failed: " + e.Full());
        }
    };
}

std::tuple<float, float, float, float> InsetValues(const engine::Insets& i) {
    return {i.left, i.top, i.right, i.bottom};
}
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
        .Static("RemoveLowMemoryListener", &Application::RemoveLowMemoryListener)
        // Called with the event's name ("willEnterBackground", "didEnterBackground",
        // "willEnterForeground", "didEnterForeground", "terminate") as the system sends it;
        // returns the id RemoveLifeListener takes. In the background nothing is drawn and the
        // frames slow down; with runInBackground (the start-up sets it) they go on running, so
        // the framework's timers keep real time; without it they stop until the return.
        .Static("AddLifeListener",
                [](std::function<void(const std::string&)> listener) {
                    auto call = Logged(std::move(listener), "AddLifeListener");
                    return Application::AddLifeListener(
                        [call](engine::LifeEvent event) { call(LifeEventName(event)); });
                })
        .Params("listener")
        .Static("RemoveLifeListener", &Application::RemoveLifeListener)
        .Params("id")
        .Static("isInBackground", &Application::isInBackground)
        // Seconds of the last stay in the background, of all stays so far (the current one
        // included), and since start-up without them: a game whose own timers should not run on
        // while it is away counts them in foregroundTime.
        .Static("lastBackgroundTime", &Application::lastBackgroundTime)
        .Static("backgroundTime", &Application::backgroundTime)
        .Static("foregroundTime", &Application::foregroundTime);
    lua::RegisterCallback<void(const std::string&, const std::string&)>(r, "Engine.Application",
                                                                        "LogCallback");
    lua::RegisterNamedCallback<void(), LowMemoryTag>(r, "Engine.Application", "LowMemoryCallback");
    lua::RegisterNamedCallback<void(const std::string&), LifeTag>(r, "Engine.Application",
                                                                  "LifeCallback");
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
        .StaticProperty("height", [] { return engine::Camera::main().PixelHeight(); })
        // "Portrait" when the screen is taller than wide, else "Landscape".
        .StaticProperty(
            "orientation",
            [] {
                const engine::Camera& c = engine::Camera::main();
                return std::string(c.PixelHeight() > c.PixelWidth() ? "Portrait" : "Landscape");
            })
        // The unsafe bands (notch, rounded corners, system bars) from the left, top, right and
        // bottom edges, in screen pixels.
        .Static("GetSafeInsets", [] { return InsetValues(engine::Application::safeInsets()); })
        // The same in the UI's units: how far each band reaches into the UI (0 where it stays in
        // the bars beside it). Pad a panel's edges by these to keep it in the safe area.
        .Static("GetUISafeInsets", [] { return InsetValues(engine::Application::uiSafeInsets()); })
        // Called once a frame in which the size, the orientation or the safe area changed;
        // returns the id RemoveChangeListener takes.
        .Static("AddChangeListener",
                [](std::function<void()> listener) {
                    return engine::Application::AddScreenListener(
                        Logged(std::move(listener), "Screen.AddChangeListener"));
                })
        .Params("listener")
        .Static("RemoveChangeListener", &engine::Application::RemoveScreenListener)
        .Params("id");
    lua::RegisterNamedCallback<void(), ScreenTag>(r, "Engine.Screen", "ChangeCallback");

    lua::ClassBuilder<engine::Input>(r, "Engine", "Input")
        .StaticLibrary()
        .Static("GetKey", &engine::Input::GetKey)
        .Static("GetKeyDown", &engine::Input::GetKeyDown)
        .Static("GetKeyUp", &engine::Input::GetKeyUp)
        // The fingers of this frame: those down and those lifted or cancelled in it.
        .StaticProperty("touchCount", &engine::Input::touchCount)
        // Touch `index` (0 to touchCount - 1): its finger id (the same while it is down), its x
        // and y in screen pixels from the bottom left, and its phase (Engine.TouchPhase).
        .Static("GetTouch",
                [](int index) {
                    const engine::Touch t = engine::Input::GetTouch(index);
                    return std::tuple<int, float, float, int>{
                        t.fingerId, t.position.x, t.position.y, static_cast<int>(t.phase)};
                })
        .Params("index")
        // Two fingers moving apart or together: called with this frame's distance over the
        // last frame's and the midpoint (screen pixels); returns the id RemoveGestureListener
        // takes.
        .Static("AddPinchListener",
                [](std::function<void(float, float, float)> listener) {
                    auto call = Logged(std::move(listener), "Input.AddPinchListener");
                    return engine::Input::AddGestureListener([call](const engine::Gesture& g) {
                        if (g.kind == engine::Gesture::Kind::Pinch)
                            call(g.scale, g.center.x, g.center.y);
                    });
                })
        .Params("listener")
        // Two fingers moving together: called with the midpoint's move (screen pixels, y up).
        .Static("AddPanListener",
                [](std::function<void(float, float)> listener) {
                    auto call = Logged(std::move(listener), "Input.AddPanListener");
                    return engine::Input::AddGestureListener([call](const engine::Gesture& g) {
                        if (g.kind == engine::Gesture::Kind::Pan) call(g.delta.x, g.delta.y);
                    });
                })
        .Params("listener")
        .Static("RemoveGestureListener", &engine::Input::RemoveGestureListener)
        .Params("id");
    lua::RegisterCallback<void(float, float, float)>(r, "Engine.Input", "PinchCallback");
    lua::RegisterCallback<void(float, float)>(r, "Engine.Input", "PanCallback");

    lua::ClassBuilder<TouchPhaseLibrary>(r, "Engine", "TouchPhase")
        .StaticLibrary()
        .Constant("Began", static_cast<int>(engine::TouchPhase::Began))
        .Constant("Moved", static_cast<int>(engine::TouchPhase::Moved))
        .Constant("Stationary", static_cast<int>(engine::TouchPhase::Stationary))
        .Constant("Ended", static_cast<int>(engine::TouchPhase::Ended))
        .Constant("Canceled", static_cast<int>(engine::TouchPhase::Canceled));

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

    // Escape is also a phone's back key.
    lua::ClassBuilder<KeyCodeLibrary> keys(r, "Engine", "KeyCode");
    keys.StaticLibrary();
    for (const auto& [name, code] : engine::KeyCode::kNames) keys.Constant(name, code);
}

}  // namespace Orvex::bind
