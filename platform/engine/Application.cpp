/*
 * Gives static access to one ApplicationState, reached through the current World. Setters and
 * requests such as Quit only store values or raise flags there for the runner to act on; only the
 * low-memory warning calls out, to its listeners. Nothing here locks.
 */
#include "platform/engine/Application.h"

#include "platform/engine/World.h"

namespace engine {

namespace {
// Looked up afresh on each call, so once another world becomes current, every accessor works on
// that world's state.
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
    // Ids count up from 1 and are not reused: after adding 1 and 2 and removing 1, the next is 3.
    // The map sorts by id, which keeps listeners in the order added.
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
    // Calling an empty std::function would throw, so those are skipped. An exception from a
    // listener ends the loop and later ones miss this warning.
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
    // Set after the test above, which would otherwise never store a code. Quit(3) followed by
    // Quit(0) leaves 3.
    app.quitRequested = true;
}

}  // namespace engine
