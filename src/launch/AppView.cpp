/*
 * Shows start-up progress on a launch panel, driven by bus messages. Awake subscribes to the names
 * in MessageList and starts an asynchronous load; OnLaunchLoaded then creates the panel and keeps
 * handles to it. OnMessage stores texts and, while the panel is alive, passes them on, until
 * DESTROY_LAUNCH removes it. A failed load is logged and flagged, and messages are still stored.
 */
#include "src/launch/AppView.h"

#include <charconv>
#include <exception>

#include "platform/engine/Log.h"
#include "platform/engine/World.h"
#include "src/assets/GResources.h"
#include "src/core/IMessage.h"
#include "src/core/NotiConst.h"
#include "src/launch/LaunchPanel.h"
#include "src/launch/LaunchTexts.h"
#include "src/ui/UIUtil.h"

namespace {

constexpr const char* kLaunchPanelPath = "GUI/LaunchPanel";

}  // namespace

std::vector<std::string> AppView::MessageList() const {
    return {NotiConst::UPDATE_MESSAGE,  NotiConst::UPDATE_EXTRACT, NotiConst::UPDATE_DOWNLOAD,
            NotiConst::UPDATE_PROGRESS, NotiConst::UPDATE_SLIDER,  NotiConst::DESTROY_LAUNCH};
}

void AppView::Awake() {
    RemoveMessage(this, MessageList());
    RegisterMessage(this, MessageList());
    // The callback holds a handle, not `this`: if the view is destroyed before the load ends, the
    // result is dropped.
    engine::Handle<AppView> self(this);
    try {
        Orvex::GResources::LoadAssetAsync(
            kLaunchPanelPath,
            [self](const std::string& path, engine::Object* asset, const Orvex::Value&, bool) {
                if (AppView* view = self.Get()) view->OnLaunchLoaded(path, asset);
            },
            {});
    } catch (const std::exception& e) {
        Fail(e.what());
    }
}

void AppView::Fail(const std::string& why) {
    engine::Log::Error(std::string("The launch panel \"") + kLaunchPanelPath +
                       "\" cannot be shown (" + why + "): the start-up goes on without it");
    m_launchFailed = true;
}

void AppView::OnLaunchLoaded(const std::string& path, engine::Object* asset) {
    if (!asset) {
        Fail("it did not load");
        return;
    }
    // Taken before instantiating; both failure paths below give it back, and on success it is held
    // until DestroyLaunch.
    Orvex::GResources::AddReferenceCount(kLaunchPanelPath);
    engine::SceneObject* instance = nullptr;
    try {
        instance = Orvex::GResources::InstantiateGame(asset, Orvex::UIUtil::GetUIRoot(), path);
    } catch (const std::exception& e) {
        Orvex::GResources::DecReferenceCount(kLaunchPanelPath, 0);
        Fail(e.what());
        return;
    }
    if (!instance) {
        Orvex::GResources::DecReferenceCount(kLaunchPanelPath, 0);
        Fail("it is not a scene template");
        return;
    }
    m_launch = engine::Handle<engine::SceneObject>(instance);
    m_launchPanel = engine::Handle<LaunchPanel>(instance->GetComponent<LaunchPanel>());
    // Not a failure: the instance stays up and loaded_launch is still set, but OnMessage finds no
    // panel to write to.
    if (!m_launchPanel)
        engine::Log::Warning(std::string("The launch panel \"") + kLaunchPanelPath +
                             "\" has no LaunchPanel component: its texts are not shown");
    loaded_launch = true;
}

void AppView::SetMessage(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_messageLock);
    message = text;
}

// Returns a copy, so the caller's text stays valid once the lock is released.
std::string AppView::GetMessage() const {
    std::lock_guard<std::mutex> lock(m_messageLock);
    return message;
}

void AppView::OnMessage(IMessage& note) {
    const std::string& name = note.Name();
    const std::string text = note.Body().ToString();
    engine::Log::Debug("AppView: " + name + " " + text);
    if (name == NotiConst::UPDATE_MESSAGE) {
        SetMessage(text);
        if (LaunchPanel* panel = m_launchPanel.Get())
            panel->SetDes(Orvex::LaunchTexts::Shown(text));
    } else if (name == NotiConst::UPDATE_EXTRACT || name == NotiConst::UPDATE_DOWNLOAD) {
        // Only stored for GetMessage; the panel keeps its present text.
        SetMessage(text);
    } else if (name == NotiConst::UPDATE_PROGRESS) {
        SetMessage(text);
        // A replacement is read from a settings file, which trims it: the space comes back here.
        constexpr const char* kUpdating = "正在更新 ";
        // With "42%" as body, an unreplaced prefix already ends in a space and is joined directly;
        // a replacement "Updating" gives "Updating 42%".
        const std::string prefix = Orvex::LaunchTexts::Shown(kUpdating);
        if (LaunchPanel* panel = m_launchPanel.Get())
            panel->SetDes(prefix == kUpdating ? prefix + text : prefix + " " + text);
    } else if (name == NotiConst::UPDATE_SLIDER) {
        LaunchPanel* panel = m_launchPanel.Get();
        float value = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must be a number: "0.5" moves the slider, while "0.5x" or an empty body
        // leaves it where it was.
        if (panel && ec == std::errc() && end == text.data() + text.size()) panel->SetSlider(value);
    } else if (name == NotiConst::DESTROY_LAUNCH) {
        DestroyLaunch();
    }
}

void AppView::DestroyLaunch() {
    engine::SceneObject* panel = m_launch.Get();
    // The first call clears the handle, so a repeated DESTROY_LAUNCH stops here and does not drop
    // the reference count twice.
    if (!panel) return;
    panel->GetWorld().Destroy(*panel);
    m_launch = {};
    m_launchPanel = {};
    Orvex::GResources::DecReferenceCount(kLaunchPanelPath, 0);
    loaded_launch = false;
}
