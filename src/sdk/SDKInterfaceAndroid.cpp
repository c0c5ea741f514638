/*
 * Forwards the SDK operations to Java methods called on the host activity, which the constructor
 * reads once and keeps in `jo`. Each operation prepares its arguments, then goes through SDKCall
 * or SDKCallBool, which log a failed Java call and carry on. An exception from the constructor or
 * from parameter conversion reaches the caller instead. The two text getters at the end do not use
 * `jo`: each asks Java on first use and caches the answer, empty on failure.
 */
#include "src/sdk/SDKInterfaceAndroid.h"

#include <exception>

#include "platform/engine/Log.h"
#include "platform/jni/Class.h"
#include "platform/jni/Error.h"
#include "platform/jni/MessageInbox.h"
#include "src/core/Error.h"
#include "src/sdk/SdkJavaBridge.h"
#include "src/sdk/SdkParam.h"

namespace {

constexpr const char* kActivityClass = "android/app/Activity";

// The host activity, read from the engine player; the class reference is released on return,
// also when the read throws.
jni::Object ReadCurrentActivity() {
    const jni::Class player = jni::Class::Find(jni::kPlayerClassName);
    return player.GetStaticObjectField("currentActivity");
}

void LogFailure(const char* method, const std::exception& e) {
    // A Java failure's what() is its printed stack trace (behind the lookup for a missing
    // method), so the whole trace lands in the log.
    engine::Log::Error(std::string("SDKInterfaceAndroid: ") + method + " failed: " + e.what());
}

}  // namespace

// Either leaves `jo` set to a non-null activity or throws; the operations below rely on that and
// do not check again.
SDKInterfaceAndroid::SDKInterfaceAndroid() {
    // Must come before the first class lookup, which needs a running Java VM. It stands outside
    // the try, so its own error leaves unchanged.
    SdkJavaBridge::EnsureStarted();
    try {
        jo = ReadCurrentActivity().As(kActivityClass);
    } catch (const jni::Error& e) {
        throw Orvex::Error(std::string("SDKInterfaceAndroid: cannot read the host activity: ") +
                           e.what());
    }
    // A null static field is not a Java error and raises nothing above, so it needs its own check.
    if (jo.IsNull()) {
        throw Orvex::Error("SDKInterfaceAndroid: no host activity is set (" +
                           std::string(jni::kPlayerClassName) + ".currentActivity is null)");
    }
}

jni::Arg SDKInterfaceAndroid::Activity() const {
    return jni::Arg(jo);
}

// The argument list is built before this body starts, so the try covers the Java call only: an
// exception from SdkParam goes to the operation's caller and nothing is sent.
void SDKInterfaceAndroid::SDKCall(const char* method, const std::vector<jni::Arg>& args) {
    try {
        jo.CallVoid(method, args);
    } catch (const std::exception& e) {
        LogFailure(method, e);
    }
}

// False means either that Java answered false or that the call failed; only the log tells the two
// apart.
bool SDKInterfaceAndroid::SDKCallBool(const char* method, const std::vector<jni::Arg>& args) {
    try {
        return jo.CallBool(method, args);
    } catch (const std::exception& e) {
        LogFailure(method, e);
        return false;
    }
}

void SDKInterfaceAndroid::Login(const std::vector<Orvex::Value>& param) {
    const std::string data = SdkParam::Text(param, 0, "Login");
    // Java's login is called in two forms, with and without the text. An empty text selects the
    // short form and is not passed on as an argument.
    if (data.empty()) {
        SDKCall("login", {Activity()});
    } else {
        SDKCall("login", {Activity(), data});
    }
}

void SDKInterfaceAndroid::Logout() {
    SDKCall("logout", {Activity()});
}

bool SDKInterfaceAndroid::IsSupportExit() {
    return SDKCallBool("isSupportExit", {Activity()});
}

void SDKInterfaceAndroid::Exit() {
    SDKCall("exit", {Activity()});
}

void SDKInterfaceAndroid::Pay(const std::vector<Orvex::Value>& param) {
    SDKCall("pay", {Activity(), SdkParam::Text(param, 0, "Pay")});
}

void SDKInterfaceAndroid::Expand(const std::vector<Orvex::Value>& param) {
    SDKCall("expand", {Activity(), SdkParam::Text(param, 0, "Expand")});
}

void SDKInterfaceAndroid::Switchcount() {
    SDKCall("switchcount", {Activity()});
}

void SDKInterfaceAndroid::ShowVideoAd() {
    // No activity is passed here. The list has to match the Java method's parameters, because JNI
    // finds a method by its signature as well as its name.
    SDKCall("ShowVideoAd", {});
}

void SDKInterfaceAndroid::OnEventRegister() {
    SDKCall("OnEventRegister", {});
}

void SDKInterfaceAndroid::OnEventUpdateLevel(const std::vector<Orvex::Value>& param) {
    SDKCall("OnEventUpdateLevel", {Activity(), SdkParam::Text(param, 0, "OnEventUpdateLevel")});
}

void SDKInterfaceAndroid::OnEventLogin() {
    SDKCall("OnEventLogin", {});
}

void SDKInterfaceAndroid::OnEventPurchase(const std::vector<Orvex::Value>& param) {
    SDKCall("OnEventPurchase", {SdkParam::Text(param, 0, "OnEventPurchase")});
}

void SDKInterfaceAndroid::OnEventGuide(const std::vector<Orvex::Value>& param) {
    SDKCall("OnEventGuide", {Activity(), SdkParam::Text(param, 0, "OnEventGuide")});
}

void SDKInterfaceAndroid::OnEventAD(const std::vector<Orvex::Value>& param) {
    SDKCall("OnEventAD", {Activity(), SdkParam::Text(param, 0, "OnEventAD")});
}

void SDKInterfaceAndroid::UpdateGameArchive(const std::vector<Orvex::Value>& param) {
    // Both conversions run before the call, so a bad slot never reaches the Java side.
    const std::string data = SdkParam::Text(param, 0, "UpdateGameArchive");
    const std::int32_t slot = SdkParam::Integer(param, 1, "UpdateGameArchive");
    // With param {"save", 2} this calls UpdateGameArchive("save", 2), without the activity.
    SDKCall("UpdateGameArchive", {data, slot});
}

void SDKInterfaceAndroid::GetGameArchive(const std::vector<Orvex::Value>& param) {
    // The integer is the first element here, not the second as in UpdateGameArchive, since no data
    // comes before it.
    SDKCall("GetGameArchive", {SdkParam::Integer(param, 0, "GetGameArchive")});
}

std::string SDKInterfaceAndroid::getExternalStorageDirectory() {
    // An unset optional means Java has not been asked yet, and an empty text means it was asked
    // without a result. Only the first case goes to Java.
    if (!externalStorageDirectory) {
        // Set first, so that a failure below leaves the empty text cached and is not retried.
        externalStorageDirectory = std::string();
        try {
            SdkJavaBridge::EnsureStarted();
            const jni::Class environment = jni::Class::Find("android/os/Environment");
            // The explicit signatures state the return types, File here and String below, which an
            // empty argument list cannot show.
            const jni::Object directory = environment.CallStaticObject(
                "getExternalStorageDirectory", jni::Signature::Of("()Ljava/io/File;"));
            const std::optional<std::string> path =
                directory.CallString("getPath", jni::Signature::Of("()Ljava/lang/String;"));
            externalStorageDirectory = path.value_or("");
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("SDKInterfaceAndroid: getExternalStorageDirectory: ") +
                               e.what());
        }
    }
    return *externalStorageDirectory;
}

std::string SDKInterfaceAndroid::bundleIdentifier() {
    if (!_bundleIdentifier) {
        std::string name;
        try {
            SdkJavaBridge::EnsureStarted();
            name = ReadCurrentActivity().CallString("getPackageName").value_or("");
        } catch (const std::exception&) {
            // Unknown package name: the empty text, as for a null answer.
        }
        // Stored after the try, so a name, a null answer and a failure are all cached, and later
        // calls return the same text without asking Java again.
        _bundleIdentifier = std::move(name);
    }
    return *_bundleIdentifier;
}
