#pragma once
// The platform SDK on Android: each operation calls a Java method of the host activity (the
// engine player's "currentActivity") through the Java bridge. Java method names, argument
// kinds and their order are fixed by the SDK glue; the activity travels as an
// android.app.Activity, texts as Java strings, integers as Java ints.

#include <optional>
#include <string>
#include <vector>

#include "platform/jni/Arg.h"
#include "platform/jni/Object.h"
#include "src/sdk/PlatformSdkInterface.h"

class SDKInterfaceAndroid : public PlatformSdkInterface {
public:
    // Starts the Java side if needed and takes the host activity from the engine player's
    // static field "currentActivity". Throws Orvex::Error when no Java side is present, the
    // field cannot be read, or no activity is set. Main thread.
    SDKInterfaceAndroid();

    // Every operation: a Java failure (missing method, wrong arguments, a Java exception) is
    // logged as an error with its stack trace and the operation returns normally. A `param`
    // with too few elements, or an integer element that does not convert, throws Orvex::Error
    // before any Java call. Main thread.
    void Login(const std::vector<Orvex::Value>& param) override;
    void Logout() override;
    // The Java answer; false when the call fails.
    bool IsSupportExit() override;
    void Exit() override;
    void Pay(const std::vector<Orvex::Value>& param) override;
    void Expand(const std::vector<Orvex::Value>& param) override;
    void Switchcount() override;
    void ShowVideoAd() override;
    void OnEventRegister() override;
    void OnEventUpdateLevel(const std::vector<Orvex::Value>& param) override;
    void OnEventLogin() override;
    void OnEventPurchase(const std::vector<Orvex::Value>& param) override;
    void OnEventGuide(const std::vector<Orvex::Value>& param) override;
    void OnEventAD(const std::vector<Orvex::Value>& param) override;
    void UpdateGameArchive(const std::vector<Orvex::Value>& param) override;
    void GetGameArchive(const std::vector<Orvex::Value>& param) override;

    // The device's external storage path, looked up once per process (Java's
    // android.os.Environment.getExternalStorageDirectory().getPath()); the empty text when the
    // lookup fails (logged as an error) or answers null. Main thread.
    static std::string getExternalStorageDirectory();
    // The application's package name (the activity's getPackageName()), looked up once per
    // process; the empty text when that fails (not logged) or answers null. Main thread.
    static std::string bundleIdentifier();

private:
    // The shared call step: calls `method` on the activity; a failure is logged, never thrown.
    void SDKCall(const char* method, const std::vector<jni::Arg>& args);
    // The same for a boolean Java result; false after a failure.
    bool SDKCallBool(const char* method, const std::vector<jni::Arg>& args);
    // The activity as the argument the SDK glue's methods declare.
    jni::Arg Activity() const;

    static inline std::optional<std::string> externalStorageDirectory;
    static inline std::optional<std::string> _bundleIdentifier;

    jni::Object jo;
};
