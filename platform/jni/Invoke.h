#pragma once
// The one path every Java call of the bridge takes (internal to platform/jni): method lookup,
// argument checks and conversion, the call, the exception check, the result's conversion, all
// inside one local frame.

#include <jni.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/jni/Arg.h"
#include "platform/jni/Object.h"

namespace jni::detail {

enum class ResultKind { Void, Bool, Int, Text, Object };

// Describes one call: what is called (an instance method, a static method or a constructor),
// on what, by which name and signature, and what kind of result it yields.
struct CallDescriptor {
    jobject instance = nullptr;  // null for a static call or a construction
    jclass cls = nullptr;        // the class, for static calls and constructions
    bool construct = false;      // calls the constructor "<init>" and yields the new object
    std::string owner;           // class name, for messages
    std::string_view method;
    const Signature* signature = nullptr;  // given signature, or null to derive one
    ResultKind result = ResultKind::Void;
    std::string returnType;  // for ResultKind::Object with a derived signature
};

struct CallResult {
    jboolean z = JNI_FALSE;
    jint i = 0;
    std::optional<std::string> text;
    Object object;
};

CallResult Invoke(const CallDescriptor& call, const std::vector<Arg>& args);

// A call on `instance` (an object's method) or on `cls` (a static method or a constructor).
inline CallDescriptor DescribeCall(jobject instance, jclass cls, std::string owner,
                                   std::string_view method, const Signature* signature,
                                   ResultKind result, std::string returnType = {}) {
    CallDescriptor call;
    call.instance = instance;
    call.cls = cls;
    call.owner = std::move(owner);
    call.method = method;
    call.signature = signature;
    call.result = result;
    call.returnType = std::move(returnType);
    return call;
}

// "(Landroid/app/Activity;Ljava/lang/String;)V" -> its parameter descriptors and result
// descriptor. Throws Error for a malformed signature.
struct ParsedSignature {
    std::vector<std::string> params;
    std::string result;
};
ParsedSignature ParseSignature(std::string_view signature);

}  // namespace jni::detail
