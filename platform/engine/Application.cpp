#include "platform/engine/Application.h"

#include "platform/engine/World.h"

namespace engine {

namespace {
ApplicationState& App() {
    return World::Current().GetApplication();
}
}  // namespace

Platform Application::platform() {
    return App().platform;
}
bool Application::isMobilePlatform() {
    return App().platform == Platform::Android;
}
bool Application::isPlaying() {
    return App().isPlaying;
}
bool Application::runInBackground() {
    return App().runInBackground;
}
void Application::SetRunInBackground(bool value) {
    App().runInBackground = value;
}
int Application::targetFrameRate() {
    return App().targetFrameRate;
}
void Application::SetTargetFrameRate(int fps) {
    App().targetFrameRate = fps;
}
int Application::sleepTimeout() {
    return App().sleepTimeout;
}
void Application::SetSleepTimeout(int value) {
    App().sleepTimeout = value;
}
ThreadPriority Application::backgroundLoadingPriority() {
    return App().backgroundLoadingPriority;
}
void Application::SetBackgroundLoadingPriority(ThreadPriority value) {
    App().backgroundLoadingPriority = value;
}
const std::string& Application::dataPath() {
    return App().dataPath;
}
const std::string& Application::persistentDataPath() {
    return App().persistentDataPath;
}
const std::string& Application::streamingAssetsPath() {
    return App().streamingAssetsPath;
}
int Application::AddLowMemoryListener(std::function<void()> listener) {
    ApplicationState& app = App();
    const int id = ++app.nextLowMemoryListener;
    app.lowMemoryListeners.emplace(id, std::move(listener));
    return id;
}
void Application::RemoveLowMemoryListener(int id) {
    App().lowMemoryListeners.erase(id);
}
void Application::RaiseLowMemory() {
    // A copy: a listener may add or remove listeners (its own included).
    const auto listeners = App().lowMemoryListeners;
    for (const auto& [id, listener] : listeners)
        if (listener) listener();
}
int Application::AddLifeListener(std::function<void(LifeEvent)> listener) {
    ApplicationState& app = App();
    const int id = ++app.nextLifeListener;
    app.lifeListeners.emplace(id, std::move(listener));
    return id;
}
void Application::RemoveLifeListener(int id) {
    App().lifeListeners.erase(id);
}
void Application::RaiseLifeEvent(LifeEvent event) {
    ApplicationState& app = App();
    const double now = World::Current().RealtimeSinceStartup();
    if (event == LifeEvent::WillEnterBackground || event == LifeEvent::DidEnterBackground) {
        // A phone may skip the "will": either one starts the stay.
        if (!app.inBackground) {
            app.inBackground = true;
            app.backgroundSince = now;
        }
    } else if (event == LifeEvent::WillEnterForeground || event == LifeEvent::DidEnterForeground) {
        if (app.inBackground) {
            app.inBackground = false;
            app.lastBackgroundSeconds = now - app.backgroundSince;
            app.backgroundSeconds += app.lastBackgroundSeconds;
        }
    }
    const auto listeners = App().lifeListeners;
    for (const auto& [id, listener] : listeners)
        if (listener) listener(event);
}
bool Application::isInBackground() {
    return App().inBackground;
}
double Application::lastBackgroundTime() {
    return App().lastBackgroundSeconds;
}
double Application::backgroundTime() {
    const ApplicationState& app = App();
    double total = app.backgroundSeconds;
    if (app.inBackground) total += World::Current().RealtimeSinceStartup() - app.backgroundSince;
    return total;
}
double Application::foregroundTime() {
    return World::Current().RealtimeSinceStartup() - backgroundTime();
}
const Insets& Application::safeInsets() {
    return App().safeInsets;
}
const Insets& Application::uiSafeInsets() {
    return App().uiSafeInsets;
}
void Application::SetSafeInsets(const Insets& screenPixels, const Insets& uiUnits) {
    App().safeInsets = screenPixels;
    App().uiSafeInsets = uiUnits;
}
int Application::AddScreenListener(std::function<void()> listener) {
    ApplicationState& app = App();
    const int id = ++app.nextScreenListener;
    app.screenListeners.emplace(id, std::move(listener));
    return id;
}
void Application::RemoveScreenListener(int id) {
    App().screenListeners.erase(id);
}
void Application::RaiseScreenChanged() {
    const auto listeners = App().screenListeners;
    for (const auto& [id, listener] : listeners)
        if (listener) listener();
}
int Application::vSyncCount() {
    return App().vSyncCount;
}
void Application::SetVSyncCount(int count) {
    App().vSyncCount = count < 0 ? 0 : count;
}
void Application::OnlyWaitingThisFrame() {
    App().onlyWaiting = true;
}
void Application::Quit(int exitCode) {
    ApplicationState& app = App();
    // The first reason to stop is the one reported.
    if (!app.quitRequested) app.exitCode = exitCode;
    app.quitRequested = true;
}

}  // namespace engine
