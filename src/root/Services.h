#pragma once
// The composition root's services: the one object that knows every subsystem and installs, for
// its lifetime, the process-wide state the framework reads and the hooks through which lower
// subsystems reach higher ones. The runner creates one before its world; a test that runs the
// framework across subsystems builds one in its fixture (with the options it needs). One at a
// time; main thread. Creating it installs, destroying it removes:
//  - the application settings and the settings store given in the options, as the current ones,
//    and the log's throttle interval from the settings (kLogRepeatInterval);
//  - the audio output given in the options, on the mixer (destroying it finishes a file);
//  - the component types scene templates and scripts may name (every subsystem's), for
//    GResources and Util;
//  - the start-up command under "StartUp" (it adds the managers of every subsystem);
//  - the registration of the framework's classes for every new script runtime;
//  - the asset layer's unload of unreferenced assets in Util::ClearMemory;
//  - the UI's pool node ("Gamepool") as the parent of pooled instances.
// Declare it before the world, so that all of this outlives every object and OnDestroy.

#include <memory>

#include "platform/audio/Output.h"
#include "platform/engine/bundle/ComponentTypeRegistry.h"

namespace engine {
class AppSettings;
class Settings;
}  // namespace engine

namespace Orvex {

struct ServicesOptions {
    // Not owned; none leaves the current ones unset.
    const engine::AppSettings* appSettings = nullptr;
    engine::Settings* settings = nullptr;
    // Owned by the mixer from then on; none keeps the mixer's own (silent) output.
    std::unique_ptr<audio::Output> audioOutput;
};

class Services {
public:
    // Seconds over which repeated log lines of one kind are counted instead of written.
    static constexpr const char* kLogRepeatInterval = "log_repeat_interval";

    // Throws (installing nothing) when a setting it reads has a wrong value.
    explicit Services(ServicesOptions options = {});
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    // The registry GResources and Util build components from; a caller may add its own types.
    engine::ComponentTypeRegistry& ComponentTypes() { return m_componentTypes; }

private:
    engine::ComponentTypeRegistry m_componentTypes;
    bool m_audioOutput = false;
};

}  // namespace Orvex
