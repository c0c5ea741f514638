/*
 * Carries out one Java call from a CallDescriptor and a list of arguments. Invoke settles the
 * signature first, either parsing the given one or building it from the arguments, then checks
 * each argument against its parameter, looks the method up, converts the arguments to jvalues and
 * makes the call. The order matters: the conversion and the call pick union members and JNI
 * functions by kind, and rely on the earlier checks having matched those kinds to the signature.
 * Local references made on the way belong to the frame Invoke opens, so results are converted
 * before it closes.
 */
#include "platform/jni/Invoke.h"

#include "platform/jni/Detail.h"
#include "platform/jni/Error.h"
#include "platform/jni/Vm.h"

namespace jni::detail {

namespace {

// Reads one field descriptor at `pos`; returns its length, or 0 when there is none.
std::size_t DescriptorLength(std::string_view text, std::size_t pos, bool allowVoid) {
    // The length counts leading brackets: "[[I" gives 3 and "[Ljava/lang/String;" gives 19.
    // Brackets with nothing after them give 0.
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
            // Void is accepted only as a result and never as an array element, so "[V" is
            // rejected.
            return (allowVoid && !array) ? 1 : 0;
        case 'L': {
            const std::size_t end = text.find(';', i);
            // Rejects a class name without its closing semicolon, and the empty name in "L;".
            if (end == std::string_view::npos || end == i + 1) return 0;
            return end + 1 - pos;
        }
        default:
            return 0;
    }
}

// True for classes and arrays, which JNI passes as jobject; primitives and "V" give false.
bool IsReference(const std::string& descriptor) {
    return !descriptor.empty() && (descriptor[0] == 'L' || descriptor[0] == '[');
}

// The class name FindClass takes for a reference descriptor.
std::string ClassNameOf(const std::string& descriptor) {
    // FindClass wants arrays in descriptor form but classes without the wrapping, so "[I" stays as
    // it is and "Ljava/io/File;" becomes "java/io/File". The descriptor must be a reference;
    // callers check that with IsReference first.
    if (descriptor[0] == '[') return descriptor;
    return descriptor.substr(1, descriptor.size() - 2);
}

// Wording for the error message of CheckArgument, article included.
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
            // No widening takes place: an int given for a "J" parameter is refused, since the VM
            // would read a different member of the jvalue.
            fits = descriptor == "I";
            break;
        case Arg::Kind::Long:
            fits = descriptor == "J";
            break;
        case Arg::Kind::Text:
            // These are types a java.lang.String can be assigned to, so no instance check is
            // needed.
            fits = descriptor == "Ljava/lang/String;" || descriptor == "Ljava/lang/Object;" ||
                   descriptor == "Ljava/lang/CharSequence;";
            break;
        case Arg::Kind::Object:
            fits = IsReference(descriptor);
            // Null fits every reference type and every object fits java.lang.Object, so both skip
            // the class lookup. Otherwise the object's real class decides, which lets a subclass
            // instance pass.
            if (fits && arg.ObjectValue() != nullptr && descriptor != "Ljava/lang/Object;") {
                jclass declared = FindClass(env, ClassNameOf(descriptor));
                fits = env->IsInstanceOf(arg.ObjectValue(), declared) == JNI_TRUE;
                ThrowIfPending(env, where);
            }
            break;
    }
    if (!fits) {
        // The index counts from zero, the message from one.
        throw Error("jni: " + where + ": argument " + std::to_string(index + 1) + " is " +
                    KindName(arg.GetKind()) + ", which does not fit the parameter type " +
                    descriptor);
    }
}

// Only for given signatures; a derived one is built from the result kind and agrees with it
// already.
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
            // Must be exactly String, because Call casts the returned reference to jstring.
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

// The result part of a derived signature; only an Object result depends on the return type named
// by the caller.
std::string ResultDescriptor(const CallDescriptor& call) {
    switch (call.result) {
        case ResultKind::Void:
            return "V";
        case ResultKind::Bool:
            return "Z";
        case ResultKind::Int:
            return "I";
        case ResultKind::Text:
            return "Ljava/lang/String;";
        case ResultKind::Object:
            return DescriptorOf(call.returnType);
    }
    return "V";
}

}  // namespace

ParsedSignature ParseSignature(std::string_view signature) {
    auto malformed = [&] {
        return Error("jni: malformed method signature \"" + std::string(signature) + "\"");
    };
    // Accepts "(", any number of parameter descriptors, ")" and one result. For
    // "(ILjava/io/File;)V" the position goes from 1 to 2 after "I" and to 16 after the 14
    // characters of the class, where the closing bracket ends the loop.
    if (signature.empty() || signature[0] != '(') throw malformed();
    ParsedSignature parsed;
    std::size_t pos = 1;
    while (pos < signature.size() && signature[pos] != ')') {
        const std::size_t length = DescriptorLength(signature, pos, false);
        if (length == 0) throw malformed();
        parsed.params.emplace_back(signature.substr(pos, length));
        pos += length;
    }
    // The text ended before a closing bracket was found.
    if (pos >= signature.size()) throw malformed();
    ++pos;
    const std::size_t length = DescriptorLength(signature, pos, true);
    // The result must reach exactly to the end, so "()VV" is malformed: it would end at 3 while
    // the size is 4.
    if (length == 0 || pos + length != signature.size()) throw malformed();
    parsed.result = std::string(signature.substr(pos));
    return parsed;
}

namespace {

// The call's signature and its parameters' descriptors: the given signature, checked against
// the arguments and the kind of result, or one derived from the arguments.
struct ResolvedSignature {
    std::string text;
    // One entry for each argument, in the same order, whichever way the signature was obtained;
    // Invoke indexes it by argument.
    std::vector<std::string> params;
};

ResolvedSignature ResolveSignature(const CallDescriptor& call, const std::vector<Arg>& args,
                                   const std::string& where) {
    ResolvedSignature resolved;
    if (call.signature != nullptr) {
        ParsedSignature parsed = ParseSignature(call.signature->Text());
        // Checked here because the A-form calls take a bare jvalue array and would read past its
        // end if arguments were missing.
        if (parsed.params.size() != args.size()) {
            throw Error("jni: " + where + ": " + std::to_string(args.size()) +
                        " arguments given for the signature " + call.signature->Text());
        }
        // A constructor's descriptor always ends in "V", although the call yields an object.
        CheckResult(where, call.construct ? ResultKind::Void : call.result, parsed.result);
        resolved.text = call.signature->Text();
        resolved.params = std::move(parsed.params);
        return resolved;
    }
    resolved.text = "(";
    // JNI matches signatures exactly, so a derived one finds a method only if its declared
    // parameter types equal the arguments' descriptors. A parameter declared with a supertype
    // needs a given signature.
    for (const Arg& arg : args) {
        resolved.params.push_back(arg.Descriptor());
        resolved.text += resolved.params.back();
    }
    resolved.text += ")";
    resolved.text += call.construct ? std::string("V") : ResultDescriptor(call);
    return resolved;
}

// What Call needs to choose between the static and instance forms. The class may be a local
// reference of Invoke's frame, so this must not outlive it.
struct Method {
    jclass cls = nullptr;
    jmethodID id = nullptr;
    bool isStatic = false;
};

// The method on the instance's class (or the given class); throws when there is none.
Method LookUpMethod(JNIEnv* env, const CallDescriptor& call, const std::string& signature,
                    const std::string& where) {
    Method m;
    m.cls = call.cls;
    if (call.instance != nullptr) {
        // The object's runtime class is searched, so methods declared only in a subclass are found
        // too.
        m.cls = env->GetObjectClass(call.instance);
        ThrowIfPending(env, where);
    }
    // Copied into a string because the method name is a string_view, which need not end in a null
    // character as JNI requires.
    const std::string name = call.construct ? "<init>" : std::string(call.method);
    // Constructors count as non-static, since JNI looks up "<init>" with GetMethodID even though
    // there is no instance yet.
    m.isStatic = call.instance == nullptr && !call.construct;
    m.id = m.isStatic ? env->GetStaticMethodID(m.cls, name.c_str(), signature.c_str())
                      : env->GetMethodID(m.cls, name.c_str(), signature.c_str());
    // The signature is appended to the context so that the error shows which overload was sought.
    ThrowIfLookupFailed(env, where + signature);
    if (m.id == nullptr) throw Error("jni: " + where + signature + " not found");
    return m;
}

// Texts become local Java strings of the caller's frame.
std::vector<jvalue> ToJavaValues(JNIEnv* env, const std::vector<Arg>& args) {
    std::vector<jvalue> values(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Arg& arg = args[i];
        // A jvalue is a union without a tag, so the member written must be the one the signature
        // makes the VM read; CheckArgument has already established that.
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
    return values;
}

// Makes the call and converts its result; a Java exception becomes an Error.
CallResult Call(JNIEnv* env, const CallDescriptor& call, const Method& m, const jvalue* v,
                const std::string& where) {
    // Only the member belonging to the result kind is filled; the others keep their defaults.
    CallResult result;
    if (call.construct) {
        jobject created = env->NewObjectA(m.cls, m.id, v);
        ThrowIfPending(env, where);
        // Wrapped while Invoke's frame is still open, because the local reference ends with it.
        result.object = Object(env, created, call.owner);
        return result;
    }
    jobject instance = call.instance;
    jobject returned = nullptr;
    switch (call.result) {
        case ResultKind::Void:
            m.isStatic ? env->CallStaticVoidMethodA(m.cls, m.id, v)
                       : env->CallVoidMethodA(instance, m.id, v);
            break;
        case ResultKind::Bool:
            result.z = m.isStatic ? env->CallStaticBooleanMethodA(m.cls, m.id, v)
                                  : env->CallBooleanMethodA(instance, m.id, v);
            break;
        case ResultKind::Int:
            result.i = m.isStatic ? env->CallStaticIntMethodA(m.cls, m.id, v)
                                  : env->CallIntMethodA(instance, m.id, v);
            break;
        case ResultKind::Text:
        case ResultKind::Object:
            returned = m.isStatic ? env->CallStaticObjectMethodA(m.cls, m.id, v)
                                  : env->CallObjectMethodA(instance, m.id, v);
            break;
    }
    // Comes before any use of the result, since what a call returns is meaningless once the method
    // has thrown.
    ThrowIfPending(env, where);
    if (call.result == ResultKind::Text) {
        // A Java null becomes an empty optional, distinct from an empty string.
        result.text = ToStdString(env, static_cast<jstring>(returned));
    } else if (call.result == ResultKind::Object) {
        // The result is named after its declared type, not its runtime class. A given signature
        // takes precedence over returnType: "()Ljava/io/File;" yields "java/io/File".
        const std::string type = call.signature != nullptr
                                     ? ClassNameOf(ParseSignature(call.signature->Text()).result)
                                     : call.returnType;
        result.object = Object(env, returned, type);
    }
    return result;
}

}  // namespace

CallResult Invoke(const CallDescriptor& call, const std::vector<Arg>& args) {
    JNIEnv* env = Vm::Env();
    const std::string where = "calling " + call.owner + "." + std::string(call.method);
    // Tested before any JNI use, because passing a null class or object to a lookup is undefined
    // there.
    if (call.instance == nullptr && call.cls == nullptr) {
        throw Error("jni: " + where + " on a null object");
    }
    // Each argument needs at most one local reference, a Java string for a text or the declared
    // class for an object. The 16 leave room for the instance's class and the result.
    LocalFrame frame(env, static_cast<jint>(16 + args.size()));
    const ResolvedSignature signature = ResolveSignature(call, args, where);
    for (std::size_t i = 0; i < args.size(); ++i)
        CheckArgument(env, where, i, args[i], signature.params[i]);
    // Looked up before the conversion, so a missing method fails without creating Java strings.
    const Method method = LookUpMethod(env, call, signature.text, where);
    const std::vector<jvalue> values = ToJavaValues(env, args);
    // The returned CallResult is complete before the frame's destructor runs and frees the local
    // references.
    return Call(env, call, method, values.data(), where);
}

}  // namespace jni::detail
