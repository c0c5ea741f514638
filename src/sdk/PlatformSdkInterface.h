#pragma once
// The scripts' one way into the platform SDK. Every operation hands its call to the SDK and
// returns; the SDK's answers arrive later through SdkCallback. `param` is the array of values a
// script passes; each operation reads its first one or two elements.

#include <vector>

#include "src/core/Value.h"

class PlatformSdkInterface {
public:
    virtual ~PlatformSdkInterface() = default;

    // The kept instance, created on first use: the Android implementation over the Java bridge
    // (the Java VM is started on demand). When creation fails (no Java side, no host activity)
    // nothing is kept and Orvex::Error is thrown; every later use tries again. The instance is
    // owned here and lives until the process ends. Main thread only (not locked).
    static PlatformSdkInterface& Instance();

    virtual void Login(const std::vector<Orvex::Value>& param) = 0;
    virtual void Logout() = 0;
    virtual bool IsSupportExit() = 0;
    virtual void Exit() = 0;
    virtual void Pay(const std::vector<Orvex::Value>& param) = 0;
    virtual void Expand(const std::vector<Orvex::Value>& param) = 0;
    virtual void Switchcount() = 0;
    virtual void ShowVideoAd() = 0;
    virtual void OnEventRegister() = 0;
    virtual void OnEventUpdateLevel(const std::vector<Orvex::Value>& param) = 0;
    virtual void OnEventLogin() = 0;
    virtual void OnEventPurchase(const std::vector<Orvex::Value>& param) = 0;
    virtual void OnEventGuide(const std::vector<Orvex::Value>& param) = 0;
    virtual void OnEventAD(const std::vector<Orvex::Value>& param) = 0;
    virtual void UpdateGameArchive(const std::vector<Orvex::Value>& param) = 0;
    virtual void GetGameArchive(const std::vector<Orvex::Value>& param) = 0;

protected:
    PlatformSdkInterface() = default;
    PlatformSdkInterface(const PlatformSdkInterface&) = delete;
    PlatformSdkInterface& operator=(const PlatformSdkInterface&) = delete;

private:
    // Never destroyed: it holds a Java reference, which must not be released while the process
    // is being torn down.
    static inline PlatformSdkInterface* m_instance = nullptr;
};
