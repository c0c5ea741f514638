#include "src/launch/GameManager.h"

#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "src/assets/GResources.h"
#include "src/core/AppConst.h"
#include "src/script/Loom.h"
#include "src/sdk/SdkCallback.h"

namespace Orvex {

void GameManager::Awake() {
    engine::World& world = GetSceneObject().GetWorld();
    if (engine::SceneObject* uiRoot = engine::SceneObject::Find("UI Root"))
        world.DontDestroyOnLoad(*uiRoot);
    else
        engine::Log::Error("GameManager: the scene object \"UI Root\" does not exist");
    world.DontDestroyOnLoad(GetSceneObject());
    // Loads the bundle manifest before anything can request an asset.
    if (!GResources::initalized()) GResources::Initalize();
    // The download worker hands its progress over through the dispatcher, which only the main
    // thread may create: bring it up before any worker exists.
    Loom::Initialize();
    // Its first step attaches the launch view, which starts loading the launch panel.
    StartTask(InitRes());

    engine::Application::SetSleepTimeout(engine::SleepTimeout::NeverSleep);
    engine::Application::SetRunInBackground(true);
    engine::Application::SetTargetFrameRate(AppConst::GameFrameRate);
    engine::Application::SetBackgroundLoadingPriority(engine::ThreadPriority::Low);
    // The SDK answers to "sdk_callback": it must exist before the scripts can make a first call.
    SdkCallback::InitCallback();
}

}  // namespace Orvex
