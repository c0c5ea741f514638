#pragma once
// The launch view: subscribed to the launch messages for the life of the process, it loads the
// launch panel "GUI/LaunchPanel" under the UI root and drives its label and bar until a script
// removes the panel. Attached to "GlobalGenerator" by GameManager::InitLaunch.
//
// Threads: OnMessage runs on the sending thread. Only "UpdateDownload" comes from another
// thread (the download completion); it only stores `message`, which a lock guards.

#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/engine/SceneObject.h"
#include "src/core/View.h"

class LaunchPanel;

class AppView : public View {
public:
    // The six handled names, a new list on each call.
    std::vector<std::string> MessageList() const;

    void OnMessage(IMessage& message) override;
    // Destroys the panel and counts it out; nothing without a panel.
    void DestroyLaunch();

    // The last status text received. Any thread.
    std::string GetMessage() const;

    // True from the panel's instantiation until it is destroyed.
    bool loaded_launch = false;
    // True once the panel could not be loaded: the launch goes on without it.
    bool LaunchFailed() const { return m_launchFailed; }

    engine::SceneObject* launch() const { return m_launch.Get(); }
    LaunchPanel* launchPanel() const { return m_launchPanel.Get(); }

    const char* TypeName() const override { return "AppView"; }

protected:
    void Awake() override;

private:
    void OnLaunchLoaded(const std::string& path, engine::Object* asset);
    void SetMessage(const std::string& text);
    void Fail(const std::string& why);

    mutable std::mutex m_messageLock;
    std::string message;
    engine::Handle<engine::SceneObject> m_launch;
    engine::Handle<LaunchPanel> m_launchPanel;
    bool m_launchFailed = false;
};
