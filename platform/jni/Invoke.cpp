#include "platform/jni/Invoke.h"

#include "platform/jni/Detail.h"
#include "platform/jni/Error.h"
#include "platform/jni/Vm.h"

namespace jni::detail {

namespace {

// Reads one field descriptor at `pos`; returns its length, or 0 when there is none.
std::size_t DescriptorLength(std::string_view text, std::size_t pos, bool allowVoid) {
    std::size_t i = pos;
    while (i < text.size() && text[i] == '[') ++i;
    if (i >= text.size()) return 0;
    const bool array = i > pos;
    switch (text[i]) {
        case 'Z':
        case 'B':
        case 'C':
        case 'S':
        case 'I':
        case 'J':
        case 'F':
        case 'D':
            return i + 1 - pos;
        case 'V':
            return (allowVoid && !array) ? 1 : 0;
        case 'L': {
            const std::size_t end = text.find(';', i);
            if (end == std::string_view::npos || end == i + 1) return 0;
            return end + 1 - pos;
        }
        default:
            return 0;
    }
}

bool IsReference(const std::string& descriptor) {
    return !descriptor.empty() && (descriptor[0] == 'L' || descriptor[0] == '[');
}

// The class name FindClass takes for a reference descriptor.
std::string ClassNameOf(const std::string& descriptor) {
    if (descriptor[0] == '[') return descriptor;
    return descriptor.substr(1, descriptor.size() - 2);
}

const char* KindName(Arg::Kind kind) {
    switch (kind) {
        case Arg::Kind::Bool:
            return "a boolean";
        case Arg::Kind::Int:
            return "an int";
        case Arg::Kind::Long:
            return "a long";
        case Arg::Kind::Text:
            return "a text";
        case Arg::Kind::Object:
            return "an object";
    }
    return "a value";
}

// JNI does not check argument types: a text passed where an activity is declared would be
// undefined behaviour inside the VM. Every argument is therefore checked against its parameter.
void CheckArgument(JNIEnv* env, const std::string& where, std::size_t index, const Arg& arg,
                   const std::string& descriptor) {
    bool fits = false;
    switch (arg.GetKind()) {
        case Arg::Kind::Bool:
            fits = descriptor == "Z";
            break;
        case Arg::Kind::Int:
            fits = descriptor == "I";
            break;
        case Arg::Kind::Long:
            fits = descriptor == "J";
            break;
        case Arg::Kind::Text:
            fits = descriptor == "Ljava/lang/String;" || descriptor == "Ljava/lang/Object;" ||
                   descriptor == "Ljava/lang/CharSequence;";
            break;
        case Arg::Kind::Object:
            fits = IsReference(descriptor);
            if (fits && arg.ObjectValue() != nullptr && descriptor != "Ljava/lang/Object;") {
                jclass declared = FindClass(env, ClassNameOf(descriptor));
                fits = env->IsInstanceOf(arg.ObjectValue(), declared) == JNI_TRUE;
                ThrowIfPending(env, where);
            }
            break;
    }
    if (!fits) {
        throw Error("jni: " + where + ": argument " + std::to_string(index + 1) + " is " +
                    KindName(arg.GetKind()) + ", which does not fit the parameter type " +
                    descriptor);
    }
}

void CheckResult(const std::string& where, ResultKind kind, const std::string& descriptor) {
    bool fits = false;
    switch (kind) {
        case ResultKind::Void:
            fits = descriptor == "V";
            break;
        case ResultKind::Bool:
            fits = descriptor == "Z";
            break;
        case ResultKind::Int:
            fits = descriptor == "I";
            break;
        case ResultKind::Text:
            fits = descriptor == "Ljava/lang/String;";
            break;
        case ResultKind::Object:
            fits = IsReference(descriptor);
            break;
    }
    if (!fits) {
        throw Error("jni: " + where + ": the result type " + descriptor + " does not fit the call");
    }
}

std::string ResultDescriptor(const CallSpec& callSpec) {
    switch (callSpec.result) {
        case ResultKind::Void:
            return "V";
        case ResultKind::Bool:
            return "Z";
        case ResultKind::Int:
            return "I";
        case ResultKind::Text:
            return "Ljava/lang/String;";
        case ResultKind::Object:
            return DescriptorOf(callSpec.returnType);
    }
    return "V";
}

}  // namespace

ParsedSignature ParseSignature(std::string_view signature) {
    auto malformed = [&] {
        return Error("jni: malformed method signature \"" + std::string(signature) + "\"");
    };
    if (signature.empty() || signature[0] != '(') throw malformed();
    ParsedSignature parsed;
    std::size_t pos = 1;
    while (pos < signature.size() && signature[pos] != ')') {
        const std::size_t length = DescriptorLength(signature, pos, false);
        if (length == 0) throw malformed();
        parsed.params.emplace_back(signature.substr(pos, length));
        pos += length;
    }
    if (pos >= signature.size()) throw malformed();
    ++pos;
    const std::size_t length = DescriptorLength(signature, pos, true);
    if (length == 0 || pos + length != signature.size()) throw malformed();
    parsed.result = std::string(signature.substr(pos));
    return parsed;
}

CallResult Invoke(const CallSpec& callSpec, const std::vector<Arg>& args) {
    JNIEnv* env = Vm::Env();
    const std::string where = "calling " + callSpec.owner + "." + std::string(callSpec.method);
    if (callSpec.instance == nullptr && callSpec.cls == nullptr) {
        throw Error("jni: " + where + " on a null object");
    }
    LocalFrame frame(env, static_cast<jint>(16 + args.size()));

    std::string signature;
    std::vector<std::string> params;
    if (callSpec.signature != nullptr) {
        ParsedSignature parsed = ParseSignature(callSpec.signature->Text());
        if (parsed.params.size() != args.size()) {
            throw Error("jni: " + where + ": " + std::to_string(args.size()) +
                        " arguments given for the signature " + callSpec.signature->Text());
        }
        CheckResult(where, callSpec.construct ? ResultKind::Void : callSpec.result, parsed.result);
        signature = callSpec.signature->Text();
        params = std::move(parsed.params);
    } else {
        signature = "(";
        for (const Arg& arg : args) {
            params.push_back(arg.Descriptor());
            signature += params.back();
        }
        signature += ")";
        signature += callSpec.construct ? std::string("V") : ResultDescriptor(callSpec);
    }
    for (std::size_t i = 0; i < args.size(); ++i) CheckArgument(env, where, i, args[i], params[i]);

    jclass cls = callSpec.cls;
    if (callSpec.instance != nullptr) {
        cls = env->GetObjectClass(callSpec.instance);
        ThrowIfPending(env, where);
    }
    const std::string method = callSpec.construct ? "<init>" : std::string(callSpec.method);
    const bool isStatic = callSpec.instance == nullptr && !callSpec.construct;
    jmethodID id = isStatic ? env->GetStaticMethodID(cls, method.c_str(), signature.c_str())
                            : env->GetMethodID(cls, method.c_str(), signature.c_str());
    ThrowIfLookupFailed(env, where + signature);
    if (id == nullptr) throw Error("jni: " + where + signature + " not found");

    std::vector<jvalue> values(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Arg& arg = args[i];
        switch (arg.GetKind()) {
            case Arg::Kind::Bool:
                values[i].z = arg.BoolValue() ? JNI_TRUE : JNI_FALSE;
                break;
            case Arg::Kind::Int:
                values[i].i = arg.IntValue();
                break;
            case Arg::Kind::Long:
                values[i].j = arg.LongValue();
                break;
            case Arg::Kind::Text:
                values[i].l = NewJavaString(env, arg.Text());
                break;
            case Arg::Kind::Object:
                values[i].l = arg.ObjectValue();
                break;
        }
    }

    CallResult result;
    const jvalue* v = values.data();
    jobject instance = callSpec.instance;
    if (callSpec.construct) {
        jobject created = env->NewObjectA(cls, id, v);
        ThrowIfPending(env, where);
        result.object = Object(env, created, callSpec.owner);
        return result;
    }
    jobject returned = nullptr;
    switch (callSpec.result) {
        case ResultKind::Void:
            isStatic ? env->CallStaticVoidMethodA(cls, id, v)
                     : env->CallVoidMethodA(instance, id, v);
            break;
        case ResultKind::Bool:
            result.z = isStatic ? env->CallStaticBooleanMethodA(cls, id, v)
                                : env->CallBooleanMethodA(instance, id, v);
            break;
        case ResultKind::Int:
            result.i = isStatic ? env->CallStaticIntMethodA(cls, id, v)
                                : env->CallIntMethodA(instance, id, v);
            break;
        case ResultKind::Text:
        case ResultKind::Object:
            returned = isStatic ? env->CallStaticObjectMethodA(cls, id, v)
                                : env->CallObjectMethodA(instance, id, v);
            break;
    }
    ThrowIfPending(env, where);
    if (callSpec.result == ResultKind::Text) {
        result.text = ToStdString(env, static_cast<jstring>(returned));
    } else if (callSpec.result == ResultKind::Object) {
        const std::string type =
            callSpec.signature != nullptr
                ? ClassNameOf(ParseSignature(callSpec.signature->Text()).result)
                : callSpec.returnType;
        result.object = Object(env, returned, type);
    }
    return result;
}

}  // namespace jni::detail
