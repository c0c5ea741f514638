/*
 * Checks the start scene, runs the facade's start-up and then starts the crash reporter, in that
 * order. A failed step is logged and asks the application to quit with status 1, and the steps
 * after it are skipped. A missing crash app id is milder: it costs a warning and the reporter
 * only.
 */
#include "src/core/Main.h"

#include <exception>

#include "platform/crash/CrashReporter.h"
#include "platform/engine/AppSettings.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "src/core/AppFacade.h"

namespace Orvex {

void Main::Start() {
    // Checked before StartUp because the facade adds managers to "GameManager" and throws when it
    // is absent; here the log names the missing object.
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

void Main::StartCrashReporter() {
    const engine::AppSettings* settings = engine::AppSettings::Current();
    std::optional<std::string> appId;
    if (settings) appId = settings->Get(engine::AppSettings::kCrashAppId);
    // Absent settings, an absent id and an empty id all end here, and the client keeps running.
    if (!appId || appId->empty()) {
        engine::Log::Warning(
            "The setting \"crash_app_id\" is not set: running without the crash-report client");
        return;
    }
    try {
        std::string reports = engine::Application::persistentDataPath() + "/crash-reports";
        crash::CrashReporter::Start(*appId, false, reports, true);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("The crash-report client cannot start: ") + e.what());
        engine::Application::Quit(1);
    }
}

}  // namespace Orvex
