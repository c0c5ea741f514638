#include "src/core/Main.h"

#include <exception>

#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "src/core/AppFacade.h"

namespace Orvex {

void Main::Start() {
    for (const char* required : {"GameManager", "GlobalGenerator"}) {
        if (!engine::SceneObject::Find(required)) {
            engine::Log::Error(std::string("The start scene has no scene object \"") + required +
                               "\": the client cannot start");
            engine::Application::Quit(1);
            return;
        }
    }
    try {
        AppFacade::Instance().StartUp();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Start-up failed: ") + e.what());
        engine::Application::Quit(1);
        return;
    }
    StartCrashReporter();
}

void Main::StartCrashReporter() {}

}  // namespace Orvex
