#include "platform/engine/Application.h"
#include "platform/engine/Transform.h"
#include "platform/lua/ClassBuilder.h"
#include "platform/lua/NamedCallback.h"
#include "platform/tween/TweenerComponents.h"
#include "src/bind/BindAll.h"

namespace Orvex::bind {

namespace {
// Our engine has no camera clearing choice (every frame is drawn in full over black), no
// lights, no animation clips to queue or blend, and no lighting or fog settings: these tables
// exist under their names with nothing in them, so that scripts can tell.
enum class CameraClearFlagsValues {};
enum class LightTypeValues {};
enum class QueueModeValues {};
enum class PlayModeValues {};
struct RenderSettingsLibrary {};
struct QualitySettingsLibrary {};
struct EngineActionTag {};
}  // namespace

void BindEngineSettings(lua::Registry& r) {
    using engine::Application;

    lua::EnumBuilder<CameraClearFlagsValues>(r, "Engine", "CameraClearFlags");
    lua::EnumBuilder<LightTypeValues>(r, "Engine", "LightType");

    // What Transform.Translate's axes are.
    lua::EnumBuilder<engine::Space>(r, "Engine", "Space")
        .Value("World", engine::Space::World)
        .Value("Self", engine::Space::Self);

    lua::EnumBuilder<QueueModeValues>(r, "Engine", "QueueMode");
    lua::EnumBuilder<PlayModeValues>(r, "Engine", "PlayMode");

    // How a timed animation goes on past its end: our engine's timed animations are the
    // toolkit's tweeners, whose style takes these values.
    using Style = tween::TweenerBase::Style;
    lua::EnumBuilder<Style>(r, "Engine", "WrapMode")
        .Value("Once", Style::Once)
        .Value("Loop", Style::Loop)
        .Value("PingPong", Style::PingPong);

    lua::ClassBuilder<QualitySettingsLibrary>(r, "Engine", "QualitySettings")
        .StaticLibrary()
        .StaticProperty("vSyncCount", &Application::vSyncCount, &Application::SetVSyncCount)
        .StaticProperty("targetFrameRate", &Application::targetFrameRate,
                        &Application::SetTargetFrameRate);
    lua::ClassBuilder<RenderSettingsLibrary>(r, "Engine", "RenderSettings").StaticLibrary();

    // The engine's own parameterless action: a System.Action under the engine's name.
    lua::RegisterNamedCallback<void(), EngineActionTag>(r, "Engine", "Action");
}

}  // namespace Orvex::bind
