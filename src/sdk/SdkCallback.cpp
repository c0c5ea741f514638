/*
 * Turns messages from the platform side into script calls and keeps the one component that
 * receives them. InitCallback finds or makes that component, and Awake ties each name in
 * kCallbackNames to a member function. An arriving message runs its member function, which hands
 * the text to the script table through CallSdkManager. LateUpdate feeds this path by draining the
 * queue of Java messages.
 */
#include "src/sdk/SdkCallback.h"

#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "src/sdk/SdkJavaBridge.h"
#include "src/util/Util.h"

// An existing object without the component leaves m_instance empty, so this call returns null and
// the next one searches and warns again. The mutex is not recursive: code that runs while it is
// held must not call InitCallback.
SdkCallback* SdkCallback::InitCallback() {
    std::lock_guard lock(_lock);
    if (!m_instance) {
        if (engine::SceneObject* existing = engine::SceneObject::Find(kObjectName)) {
            m_instance = existing->GetComponent<SdkCallback>();
            if (!m_instance) {
                engine::Log::Warning(
                    "SdkCallback: the scene object \"sdk_callback\" has no SdkCallback; SDK "
                    "answers will not reach the scripts");
            }
        } else {
            engine::SceneObject& object = engine::SceneObject::Create(kObjectName);
            m_instance = &object.AddComponent<SdkCallback>();
            object.GetWorld().DontDestroyOnLoad(object);
        }
    }
    return m_instance.Get();
}

void SdkCallback::Awake() {
    using Callback = void (SdkCallback::*)(const std::string&);
    // Paired with kCallbackNames by index, so both lists must keep the same order: index 6 joins
    // "OnPaySuc" to OnPaySuc. An entry left out here would still compile and leave a null pointer
    // in the last slot.
    static constexpr std::array<Callback, kCallbackNames.size()> kMethods = {
        &SdkCallback::OnLoginSuc, &SdkCallback::OnLogoutSuc,     &SdkCallback::OnSwitchAccountSuc,
        &SdkCallback::OnExitSuc,  &SdkCallback::OnRewardVideoAd, &SdkCallback::OnGetGameArchive,
        &SdkCallback::OnPaySuc};
    for (std::size_t i = 0; i < kMethods.size(); ++i) {
        const Callback method = kMethods[i];
        RegisterMessageMethod(kCallbackNames[i],
                              [this, method](const std::string& data) { (this->*method)(data); });
    }
}

void SdkCallback::Update() {
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) CallSdkManager("OnWarnExit", {});
}

void SdkCallback::LateUpdate() {
    SdkJavaBridge::DeliverJavaMessages();
}

void SdkCallback::CallSdkManager(const std::string& func, const std::vector<Orvex::Value>& args) {
    Orvex::Util::CallMethod(kScriptTable, func, args);
}

void SdkCallback::OnLoginSuc(const std::string& data) {
    CallSdkManager("OnLoginSuc", {data});
}
// The parameter goes unused but keeps the signature that the table in Awake requires.
void SdkCallback::OnLogoutSuc(const std::string&) {
    CallSdkManager("OnLogoutSuc", {});
}
void SdkCallback::OnSwitchAccountSuc(const std::string& data) {
    CallSdkManager("OnSwitchAccountSuc", {data});
}
void SdkCallback::OnExitSuc(const std::string& data) {
    CallSdkManager("OnExitSuc", {data});
}
void SdkCallback::OnRewardVideoAd(const std::string& data) {
    CallSdkManager("OnRewardVideoAd", {data});
}
void SdkCallback::OnGetGameArchive(const std::string& data) {
    CallSdkManager("OnGetGameArchive", {data});
}
void SdkCallback::OnPaySuc(const std::string& data) {
    CallSdkManager("OnPaySuc", {data});
}
