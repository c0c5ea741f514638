#include <vector>

#include "platform/lua/ClassBuilder.h"
#include "src/bind/BindAll.h"
#include "src/bind/ScriptResults.h"
#include "src/script/LuaValue.h"
#include "src/sdk/PlatformSdkInterface.h"
#include "src/sdk/SDKInterfaceAndroid.h"

namespace Orvex::bind {
namespace {

using Param = std::vector<Orvex::Value>;
using ParamOperation = void (PlatformSdkInterface::*)(const Param&);

Param ParamOf(const lua::TableRef& array) {
    Param param;
    for (const lua::Value& v : ArrayOf(array)) param.push_back(ToValue(v));
    return param;
}

// An operation taking `param` accepts it as one script array (`sdk:Pay({ "order" })`) or as
// the values themselves (`sdk:Pay("order")`, `sdk:Login()`); it reads at most its first two.
template <class T, ParamOperation Op>
void ParamForms(lua::ClassBuilder<T>& cls, std::string_view name) {
    cls.Function(name, [](T& sdk) { (sdk.*Op)({}); })
        .Function(name,
                  [](T& sdk, const lua::Value& a) {
                      (sdk.*Op)(a.IsTable() ? ParamOf(a.AsTable()) : Param{ToValue(a)});
                  })
        .Function(name, [](T& sdk, const lua::Value& a, const lua::Value& b) {
            (sdk.*Op)({ToValue(a), ToValue(b)});
        });
}

// The operations in their declared order; SDKInterfaceAndroid repeats them so that its own
// table lists them too.
template <class T>
void Operations(lua::ClassBuilder<T>& cls) {
    using P = PlatformSdkInterface;
    ParamForms<T, &P::Login>(cls, "Login");
    cls.Function("Logout", [](T& sdk) { sdk.Logout(); })
        .Function("IsSupportExit", [](T& sdk) { return sdk.IsSupportExit(); })
        .Function("Exit", [](T& sdk) { sdk.Exit(); });
    ParamForms<T, &P::Pay>(cls, "Pay");
    ParamForms<T, &P::Expand>(cls, "Expand");
    cls.Function("Switchcount", [](T& sdk) { sdk.Switchcount(); })
        .Function("ShowVideoAd", [](T& sdk) { sdk.ShowVideoAd(); })
        .Function("OnEventRegister", [](T& sdk) { sdk.OnEventRegister(); });
    ParamForms<T, &P::OnEventUpdateLevel>(cls, "OnEventUpdateLevel");
    cls.Function("OnEventLogin", [](T& sdk) { sdk.OnEventLogin(); });
    ParamForms<T, &P::OnEventPurchase>(cls, "OnEventPurchase");
    ParamForms<T, &P::OnEventGuide>(cls, "OnEventGuide");
    ParamForms<T, &P::OnEventAD>(cls, "OnEventAD");
    ParamForms<T, &P::UpdateGameArchive>(cls, "UpdateGameArchive");
    ParamForms<T, &P::GetGameArchive>(cls, "GetGameArchive");
}

}  // namespace

void BindPlatformSdk(lua::Registry& r) {
    lua::ClassBuilder<PlatformSdkInterface> sdk(r, "", "PlatformSdkInterface");
    Operations(sdk);
    // Creating the instance may fail (no Java side, no host activity); the error is the
    // script's, and every later read tries again.
    sdk.StaticProperty("Instance", []() { return &PlatformSdkInterface::Instance(); });

    lua::ClassBuilder<SDKInterfaceAndroid> android(r, "", "SDKInterfaceAndroid");
    android.Base<PlatformSdkInterface>()
        .Static("getExternalStorageDirectory", &SDKInterfaceAndroid::getExternalStorageDirectory)
        .Static("bundleIdentifier", &SDKInterfaceAndroid::bundleIdentifier)
        .Constructor<>();
    Operations(android);
}

}  // namespace Orvex::bind
