#pragma once
// The receiver of the platform SDK's answers: a behaviour on the scene object "sdk_callback"
// (the platform side addresses its answers to that name). Each answer is forwarded to one
// function of the script table "SdkManager"; the back key becomes a call of its "OnWarnExit".

#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"
#include "src/core/Value.h"

class SdkCallback : public engine::Behaviour {
public:
    static constexpr const char* kObjectName = "sdk_callback";
    static constexpr const char* kScriptTable = "SdkManager";
    // The message methods the Java side may call, and nothing else.
    static constexpr std::array<const char*, 7> kCallbackNames = {
        "OnLoginSuc",       "OnLogoutSuc", "OnSwitchAccountSuc", "OnExitSuc", "OnRewardVideoAd",
        "OnGetGameArchive", "OnPaySuc"};

    // Returns the kept component, creating it on first use: an active scene object named
    // "sdk_callback" that exists already is used with its SdkCallback (none, with a warning,
    // when it has none); otherwise the object is created with the component and kept across
    // scene loads. A kept component that has been destroyed counts as none kept. The component
    // is owned by its scene object. Main thread.
    static SdkCallback* InitCallback();

    // The answers, each forwarded to the script function of the same name; OnLogoutSuc passes
    // no argument, the others pass `data` unchanged. Main thread (the message facility).
    void OnLoginSuc(const std::string& data);
    void OnLogoutSuc(const std::string& data);
    void OnSwitchAccountSuc(const std::string& data);
    void OnExitSuc(const std::string& data);
    void OnRewardVideoAd(const std::string& data);
    void OnGetGameArchive(const std::string& data);
    void OnPaySuc(const std::string& data);

    const char* TypeName() const override { return "SdkCallback"; }

protected:
    void Awake() override;
    // The back key.
    void Update() override;
    // Hands the Java side's queued messages to the world here, after every Update of the frame,
    // so that an answer sent during a frame runs its callback at the start of the next one.
    void LateUpdate() override;

    // Calls `func` of "SdkManager" through Orvex::Util::CallMethod; nothing happens when no
    // script host runs.
    virtual void CallSdkManager(const std::string& func, const std::vector<Orvex::Value>& args);

private:
    static inline engine::Handle<SdkCallback> m_instance;
    static inline std::mutex _lock;
};
