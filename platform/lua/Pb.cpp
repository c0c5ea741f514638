// The "pb" module: protocol-buffers messages as Lua tables, over libprotobuf's descriptors and
// dynamic messages.
//
//   pb.load(descriptorSetBytes)        adds the files of a serialized FileDescriptorSet
//   pb.encode(typeName, table) -> bytes
//   pb.decode(typeName, bytes) -> table
//
// Tables use field names as keys; repeated fields are arrays, map fields are tables, enums are
// written by name or number and read as names (numbers for values the enum does not know).
// Decoded tables hold every singular scalar field (its default when unset), every repeated and
// map field (possibly empty) and the message fields that are set. 64-bit integers travel as
// numbers when a double holds them exactly; encode also takes them as decimal strings, and
// decode refuses (never rounds) values a Lua number cannot hold. Errors are Lua errors naming
// the type and field.

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>

#include "platform/lua/Context.h"
#include "platform/lua/LuaApi.h"
#include "platform/lua/Modules.h"

namespace lua {
namespace {

namespace gp = google::protobuf;

// Bounds the recursion of FillMessage and PushMessage: depths 0 to 64 pass, 65 throws. A message
// field adds one level and a message held as a map value adds two. When encoding, this is also
// what stops a table that contains itself.
constexpr int kMaxDepth = 64;

class PbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The loaded types and the message prototypes built from them, living inside a Lua userdata. The
// factory works on the pool's descriptors, so it is declared second and therefore destroyed first.
struct Pb {
    gp::DescriptorPool pool;
    gp::DynamicMessageFactory factory{&pool};
};

// Gathers the errors of one file's build into a single line, joined with "; ", since a build can
// report several before it gives up.
class Collector : public gp::DescriptorPool::ErrorCollector {
public:
    void AddError(const std::string& filename, const std::string& element, const gp::Message*,
                  ErrorLocation, const std::string& message) override {
        if (!text.empty()) text += "; ";
        text += filename + ": " + element + ": " + message;
    }
    std::string text;
};

// Works only inside the closures made by OpenPb, which carry the Pb userdata as their first
// upvalue.
Pb& PbOf(lua_State* L) {
    return *static_cast<Pb*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// `name` is the full name with its package, such as "pkg.Msg". The pool has no fallback to
// compiled-in types, so a type is found only after pb.load has added its file. `what` is the
// operation put in front of the error text.
const gp::Descriptor& FindType(Pb& pb, const char* what, const std::string& name) {
    const gp::Descriptor* d = pb.pool.FindMessageTypeByName(name);
    if (!d) throw PbError(std::string(what) + ": unknown message type '" + name + "'");
    return *d;
}

std::string TypeName(lua_State* L, int index) {
    return luaL_typename(L, index);
}

[[noreturn]] void Mismatch(const gp::FieldDescriptor& f, const char* expected, lua_State* L,
                           int index) {
    throw PbError("pb.encode: " + f.full_name() + ": " + expected + " expected, got " +
                  TypeName(L, index));
}

// Converts a Lua value to the field's integer type without rounding or wrapping. Decimal strings
// are taken for 8-byte types only; for a 32-bit field a string is a mismatch, even "12".
template <class T>
T ToInteger(lua_State* L, int index, const gp::FieldDescriptor& f) {
    if (lua_type(L, index) == LUA_TSTRING && sizeof(T) == 8) {
        const std::string text = lua_tostring(L, index);
        try {
            std::size_t used = 0;
            T v;
            if constexpr (std::is_signed_v<T>)
                v = static_cast<T>(std::stoll(text, &used, 10));
            else
                v = static_cast<T>(std::stoull(text, &used, 10));
            // The whole text must be consumed, so "12x" is refused. stoull accepts a minus sign
            // and wraps ("-1" would become 2^64 - 1), hence the extra search for '-' on unsigned
            // types. Text that is no number or out of range throws a logic_error and ends in the
            // same message.
            if (used == text.size() && (std::is_signed_v<T> || text.find('-') == std::string::npos))
                return v;
        } catch (const std::logic_error&) {
        }
        throw PbError("pb.encode: " + f.full_name() + ": '" + text + "' is not a 64-bit integer");
    }
    if (lua_type(L, index) != LUA_TNUMBER) Mismatch(f, "integer", L, index);
    const double d = lua_tonumber(L, index);
    // The upper bound is exclusive. For int32 it is 2147483648; for int64 the maximum already
    // rounds to 2^63 as a double and adding 1.0 leaves it there, so 2^63 itself is refused before
    // the cast could overflow. NaN fails the floor comparison, and the infinities fail the range
    // tests.
    if (d != std::floor(d) || !(d >= static_cast<double>(std::numeric_limits<T>::min())) ||
        !(d < static_cast<double>(std::numeric_limits<T>::max()) + 1.0))
        throw PbError("pb.encode: " + f.full_name() + ": " + lua_tostring(L, index) +
                      " is not a valid value for this field");
    return static_cast<T>(d);
}

void FillMessage(lua_State* L, int index, gp::Message& msg, int depth);

// Writes the value at `index` into field `f` (appended when `add`).
void SetField(lua_State* L, int index, gp::Message& msg, const gp::FieldDescriptor& f, bool add,
              int depth) {
    const gp::Reflection& r = *msg.GetReflection();
    using CT = gp::FieldDescriptor::CppType;
    // Scalars are checked by their actual Lua type, without Lua's own coercions: the string "1" is
    // refused for a double field, and the number 1 for a bool field. `depth` matters only to the
    // message case.
    switch (f.cpp_type()) {
        case CT::CPPTYPE_INT32: {
            const auto v = ToInteger<std::int32_t>(L, index, f);
            add ? r.AddInt32(&msg, &f, v) : r.SetInt32(&msg, &f, v);
            break;
        }
        case CT::CPPTYPE_INT64: {
            const auto v = ToInteger<std::int64_t>(L, index, f);
            add ? r.AddInt64(&msg, &f, v) : r.SetInt64(&msg, &f, v);
            break;
        }
        case CT::CPPTYPE_UINT32: {
            const auto v = ToInteger<std::uint32_t>(L, index, f);
            add ? r.AddUInt32(&msg, &f, v) : r.SetUInt32(&msg, &f, v);
            break;
        }
        case CT::CPPTYPE_UINT64: {
            const auto v = ToInteger<std::uint64_t>(L, index, f);
            add ? r.AddUInt64(&msg, &f, v) : r.SetUInt64(&msg, &f, v);
            break;
        }
        case CT::CPPTYPE_DOUBLE: {
            if (lua_type(L, index) != LUA_TNUMBER) Mismatch(f, "number", L, index);
            const double v = lua_tonumber(L, index);
            add ? r.AddDouble(&msg, &f, v) : r.SetDouble(&msg, &f, v);
            break;
        }
        case CT::CPPTYPE_FLOAT: {
            if (lua_type(L, index) != LUA_TNUMBER) Mismatch(f, "number", L, index);
            // Narrowing rounds to the nearest float, so 0.1 is read back by decode as about
            // 0.10000000149.
            const auto v = static_cast<float>(lua_tonumber(L, index));
            add ? r.AddFloat(&msg, &f, v) : r.SetFloat(&msg, &f, v);
            break;
        }
        case CT::CPPTYPE_BOOL: {
            if (lua_type(L, index) != LUA_TBOOLEAN) Mismatch(f, "boolean", L, index);
            const bool v = lua_toboolean(L, index) != 0;
            add ? r.AddBool(&msg, &f, v) : r.SetBool(&msg, &f, v);
            break;
        }
        case CT::CPPTYPE_STRING: {
            if (lua_type(L, index) != LUA_TSTRING) Mismatch(f, "string", L, index);
            size_t n = 0;
            // Taken with its length because `bytes` fields come through here too and may hold zero
            // bytes.
            const char* s = lua_tolstring(L, index, &n);
            add ? r.AddString(&msg, &f, std::string(s, n))
                : r.SetString(&msg, &f, std::string(s, n));
            break;
        }
        case CT::CPPTYPE_ENUM: {
            const gp::EnumDescriptor& e = *f.enum_type();
            int number = 0;
            if (lua_type(L, index) == LUA_TSTRING) {
                const gp::EnumValueDescriptor* v = e.FindValueByName(lua_tostring(L, index));
                if (!v)
                    throw PbError("pb.encode: " + f.full_name() + ": '" + lua_tostring(L, index) +
                                  "' is not a value of " + e.full_name());
                number = v->number();
            } else if (lua_type(L, index) == LUA_TNUMBER) {
                number = ToInteger<std::int32_t>(L, index, f);
                // Proto3 enums are open, so a number without a name is kept as it is. For other
                // syntaxes the number must belong to the enum.
                if (!e.FindValueByNumber(number) &&
                    e.file()->syntax() != gp::FileDescriptor::SYNTAX_PROTO3)
                    throw PbError("pb.encode: " + f.full_name() + ": " + std::to_string(number) +
                                  " is not a value of " + e.full_name());
            } else {
                Mismatch(f, "enum name or number", L, index);
            }
            add ? r.AddEnumValue(&msg, &f, number) : r.SetEnumValue(&msg, &f, number);
            break;
        }
        case CT::CPPTYPE_MESSAGE: {
            if (lua_type(L, index) != LUA_TTABLE) Mismatch(f, "table", L, index);
            // The child belongs to `msg`, so nothing is freed here. Asking for the mutable child
            // already marks the field as set, so an empty Lua table encodes as a present but empty
            // message.
            gp::Message* sub = add ? r.AddMessage(&msg, &f) : r.MutableMessage(&msg, &f);
            FillMessage(L, index, *sub, depth + 1);
            break;
        }
    }
}

// Copies a Lua table into `msg`, field by field in lua_next's order. A field set to nil is simply
// not in the table and stays unset. On success the stack is as it was; on a throw, leftover keys
// and values stay until Entry raises the Lua error, which drops the whole frame.
void FillMessage(lua_State* L, int index, gp::Message& msg, int depth) {
    const gp::Descriptor& d = *msg.GetDescriptor();
    if (depth > kMaxDepth) throw PbError("pb.encode: " + d.full_name() + ": nesting too deep");
    // Each level keeps a key and a value on the stack while it recurses, and a map keeps a second
    // pair. A C function starts with only 20 free slots, so deep nesting has to ask for more.
    if (!lua_checkstack(L, 8)) throw PbError("pb.encode: out of stack space");
    // Made absolute because the pushes below would shift a negative index: with five values on the
    // stack, -1 becomes 5. Nested calls do pass -1.
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    lua_pushnil(L);
    while (lua_next(L, index)) {
        // Checked before lua_tostring, which would turn a number key into a string in place and
        // confuse the next lua_next.
        if (lua_type(L, -2) != LUA_TSTRING)
            throw PbError("pb.encode: " + d.full_name() + ": field names must be strings, got " +
                          TypeName(L, -2));
        const char* key = lua_tostring(L, -2);
        const gp::FieldDescriptor* f = d.FindFieldByName(key);
        if (!f) throw PbError("pb.encode: " + d.full_name() + ": unknown field '" + key + "'");
        const int value = lua_gettop(L);
        if (f->is_map()) {
            if (lua_type(L, value) != LUA_TTABLE) Mismatch(*f, "table", L, value);
            const gp::Descriptor& entry = *f->message_type();
            lua_pushnil(L);
            while (lua_next(L, value)) {
                // Protobuf treats a map field as a repeated field of entry messages, so each pair
                // becomes one added entry whose key and value are then set as ordinary singular
                // fields. The pair sits at -2 and -1.
                gp::Message* e = msg.GetReflection()->AddMessage(&msg, f);
                SetField(L, -2, *e, *entry.map_key(), false, depth + 1);
                SetField(L, -1, *e, *entry.map_value(), false, depth + 1);
                lua_pop(L, 1);
            }
        } else if (f->is_repeated()) {
            if (lua_type(L, value) != LUA_TTABLE) Mismatch(*f, "table", L, value);
            // Only indices 1 to n are encoded, and other keys of the table are ignored. A hole
            // inside that length reads as nil and ends in a mismatch error instead of being
            // skipped.
            const int n = static_cast<int>(lua_objlen(L, value));
            for (int i = 1; i <= n; ++i) {
                lua_rawgeti(L, value, i);
                // The depth is passed on unchanged, since SetField itself adds the level when it
                // enters a message.
                SetField(L, -1, msg, *f, true, depth);
                lua_pop(L, 1);
            }
        } else {
            SetField(L, value, msg, *f, false, depth);
        }
        lua_pop(L, 1);
    }
}

template <class T>
void PushInteger64(lua_State* L, T v, const gp::FieldDescriptor& f) {
    // Exact when the double holds the same integer; 2^63 and 2^64 round up out of range.
    const double d = static_cast<double>(v);
    // 2^63 for signed and 2^64 for unsigned types, the first doubles out of range. The comparison
    // comes first because casting such a double back would be undefined. Example: 9007199254740993
    // (2^53 + 1) becomes 9007199254740992 as a double, casts back to a different integer and is
    // refused.
    const double top = std::is_signed_v<T> ? 9223372036854775808.0 : 18446744073709551616.0;
    const bool exact = d < top && static_cast<T>(d) == v;
    if (!exact)
        throw PbError("pb.decode: " + f.full_name() + ": 64-bit value " + std::to_string(v) +
                      " does not fit a Lua number");
    lua_pushnumber(L, static_cast<lua_Number>(v));
}

void PushMessage(lua_State* L, const gp::Message& msg, int depth);

// Pushes one value of field `f`: element `i` of a repeated field, or the singular value when `i`
// is -1. Map keys and values are read with -1 too, from their entry message.
void PushValue(lua_State* L, const gp::Message& msg, const gp::FieldDescriptor& f, int i,
               int depth) {
    const gp::Reflection& r = *msg.GetReflection();
    const bool rep = i >= 0;
    using CT = gp::FieldDescriptor::CppType;
    switch (f.cpp_type()) {
        // A double holds every 32-bit integer exactly, so the two 32-bit cases need no check like
        // that of PushInteger64.
        case CT::CPPTYPE_INT32:
            lua_pushnumber(L, rep ? r.GetRepeatedInt32(msg, &f, i) : r.GetInt32(msg, &f));
            break;
        case CT::CPPTYPE_UINT32:
            lua_pushnumber(L, rep ? r.GetRepeatedUInt32(msg, &f, i) : r.GetUInt32(msg, &f));
            break;
        case CT::CPPTYPE_INT64: {
            const std::int64_t v = rep ? r.GetRepeatedInt64(msg, &f, i) : r.GetInt64(msg, &f);
            PushInteger64(L, v, f);
            break;
        }
        case CT::CPPTYPE_UINT64: {
            const std::uint64_t v = rep ? r.GetRepeatedUInt64(msg, &f, i) : r.GetUInt64(msg, &f);
            PushInteger64(L, v, f);
            break;
        }
        case CT::CPPTYPE_DOUBLE:
            lua_pushnumber(L, rep ? r.GetRepeatedDouble(msg, &f, i) : r.GetDouble(msg, &f));
            break;
        case CT::CPPTYPE_FLOAT:
            lua_pushnumber(L, rep ? r.GetRepeatedFloat(msg, &f, i) : r.GetFloat(msg, &f));
            break;
        case CT::CPPTYPE_BOOL:
            lua_pushboolean(L, rep ? r.GetRepeatedBool(msg, &f, i) : r.GetBool(msg, &f));
            break;
        case CT::CPPTYPE_STRING: {
            // The reference returned below may point into `scratch`, so it has to live until the
            // string is pushed.
            std::string scratch;
            const std::string& s = rep ? r.GetRepeatedStringReference(msg, &f, i, &scratch)
                                       : r.GetStringReference(msg, &f, &scratch);
            lua_pushlstring(L, s.data(), s.size());
            break;
        }
        case CT::CPPTYPE_ENUM: {
            const int number = rep ? r.GetRepeatedEnumValue(msg, &f, i) : r.GetEnumValue(msg, &f);
            const gp::EnumValueDescriptor* v = f.enum_type()->FindValueByNumber(number);
            if (v)
                lua_pushlstring(L, v->name().data(), v->name().size());
            else
                lua_pushnumber(L, number);
            break;
        }
        case CT::CPPTYPE_MESSAGE:
            PushMessage(L, rep ? r.GetRepeatedMessage(msg, &f, i) : r.GetMessage(msg, &f),
                        depth + 1);
            break;
    }
}

// Leaves one new table on the stack, built in the order the fields are declared. If it throws,
// half-built tables remain there, and DecodeImpl removes them.
void PushMessage(lua_State* L, const gp::Message& msg, int depth) {
    const gp::Descriptor& d = *msg.GetDescriptor();
    const gp::Reflection& r = *msg.GetReflection();
    if (depth > kMaxDepth) throw PbError("pb.decode: " + d.full_name() + ": nesting too deep");
    if (!lua_checkstack(L, 8)) throw PbError("pb.decode: out of stack space");
    lua_newtable(L);
    for (int k = 0; k < d.field_count(); ++k) {
        const gp::FieldDescriptor& f = *d.field(k);
        if (f.is_map()) {
            lua_newtable(L);
            const gp::Descriptor& entry = *f.message_type();
            for (int i = 0; i < r.FieldSize(msg, &f); ++i) {
                const gp::Message& e = r.GetRepeatedMessage(msg, &f, i);
                PushValue(L, e, *entry.map_key(), -1, depth + 1);
                PushValue(L, e, *entry.map_value(), -1, depth + 1);
                // Protobuf map keys are integers, booleans or strings, so a key is never nil or
                // NaN, which lua_rawset would reject with a Lua error.
                lua_rawset(L, -3);
            }
        } else if (f.is_repeated()) {
            const int n = r.FieldSize(msg, &f);
            lua_createtable(L, n, 0);
            for (int i = 0; i < n; ++i) {
                PushValue(L, msg, f, i, depth);
                lua_rawseti(L, -2, i + 1);
            }
        } else {
            // An unset message or oneof member is left out and reads as nil, so a script can tell
            // which member of a oneof is set. A proto3 `optional` scalar sits in a oneof of its
            // own and is left out likewise. Skipping unset messages also ends the walk for types
            // that contain themselves.
            const bool optionalPresence = f.message_type() || f.containing_oneof();
            if (optionalPresence && !r.HasField(msg, &f)) continue;
            PushValue(L, msg, f, -1, depth);
        }
        lua_setfield(L, -2, f.name().c_str());
    }
}

// The three operations run behind one exception boundary each; they return the number of
// results, or -1 with the error text in the runtime's context.
int LoadImpl(lua_State* L, detail::Context& ctx) noexcept {
    try {
        size_t n = 0;
        const char* bytes = lua_tolstring(L, 1, &n);
        // lua_tolstring also converts numbers, so the type is tested as well to accept real
        // strings only.
        if (!bytes || lua_type(L, 1) != LUA_TSTRING)
            throw PbError("pb.load: descriptor set bytes expected");
        gp::FileDescriptorSet set;
        if (!set.ParseFromArray(bytes, static_cast<int>(n)))
            throw PbError("pb.load: invalid descriptor set");
        Pb& pb = PbOf(L);
        for (const gp::FileDescriptorProto& file : set.file()) {
            // Files are matched by name alone, so loading the same set again succeeds, and a
            // changed file under a known name is ignored.
            if (pb.pool.FindFileByName(file.name())) continue;
            Collector errors;
            // A file's imports must be in the pool before it, so the set has to list dependencies
            // first, as protoc writes it. Files built before a failing one stay loaded.
            if (!pb.pool.BuildFileCollectingErrors(file, &errors))
                throw PbError("pb.load: " + file.name() + ": " + errors.text);
        }
        lua_pushboolean(L, 1);
        return 1;
    } catch (const std::exception& e) {
        ctx.pendingError = e.what();
    }
    return -1;
}

int EncodeImpl(lua_State* L, detail::Context& ctx) noexcept {
    try {
        if (lua_type(L, 1) != LUA_TSTRING) throw PbError("pb.encode: message type name expected");
        Pb& pb = PbOf(L);
        const gp::Descriptor& d = FindType(pb, "pb.encode", lua_tostring(L, 1));
        if (lua_type(L, 2) != LUA_TTABLE)
            throw PbError("pb.encode: " + d.full_name() + ": table expected, got " +
                          TypeName(L, 2));
        // The prototype belongs to the factory; the message New() makes from it belongs to the
        // caller.
        std::unique_ptr<gp::Message> msg(pb.factory.GetPrototype(&d)->New());
        FillMessage(L, 2, *msg, 0);
        std::string out;
        if (!msg->SerializeToString(&out))
            throw PbError("pb.encode: " + d.full_name() +
                          ": missing required fields: " + msg->InitializationErrorString());
        lua_pushlstring(L, out.data(), out.size());
        return 1;
    } catch (const std::exception& e) {
        ctx.pendingError = e.what();
    }
    return -1;
}

int DecodeImpl(lua_State* L, detail::Context& ctx) noexcept {
    try {
        if (lua_type(L, 1) != LUA_TSTRING) throw PbError("pb.decode: message type name expected");
        Pb& pb = PbOf(L);
        const gp::Descriptor& d = FindType(pb, "pb.decode", lua_tostring(L, 1));
        if (lua_type(L, 2) != LUA_TSTRING)
            throw PbError("pb.decode: " + d.full_name() + ": bytes expected, got " +
                          TypeName(L, 2));
        size_t n = 0;
        const char* bytes = lua_tolstring(L, 2, &n);
        std::unique_ptr<gp::Message> msg(pb.factory.GetPrototype(&d)->New());
        // The partial parse accepts messages that lack required fields. Such a scalar then shows
        // its default, and such a message is absent from the table. Only malformed bytes fail
        // here.
        if (!msg->ParsePartialFromArray(bytes, static_cast<int>(n)))
            throw PbError("pb.decode: " + d.full_name() + ": invalid message bytes");
        // Remembered so that a throw in the middle of PushMessage can drop the nested tables built
        // so far.
        const int top = lua_gettop(L);
        try {
            PushMessage(L, *msg, 0);
        } catch (...) {
            lua_settop(L, top);
            throw;
        }
        return 1;
    } catch (const std::exception& e) {
        ctx.pendingError = e.what();
    }
    return -1;
}

// Turns an operation into a Lua function. The Lua error is raised only here, after Impl has
// returned, because lua_error may jump out without running destructors and would leak the message
// and strings Impl held. Entry itself keeps only a reference and an int.
template <int (*Impl)(lua_State*, detail::Context&) noexcept>
int Entry(lua_State* L) {
    detail::Context& ctx = detail::ContextOf(L);
    const int r = Impl(L, ctx);
    if (r >= 0) return r;
    lua_pushlstring(L, ctx.pendingError.data(), ctx.pendingError.size());
    return lua_error(L);
}

// The __gc handler. Lua frees the userdata's memory itself, so only the destructor is run.
int CollectPb(lua_State* L) {
    static_cast<Pb*>(lua_touserdata(L, 1))->~Pb();
    return 0;
}

}  // namespace

int OpenPb(lua_State* L) {
    void* mem = lua_newuserdata(L, sizeof(Pb));
    bool built = false;
    try {
        new (mem) Pb;
        built = true;
    } catch (...) {
    }
    // Raised outside the catch block, since luaL_error may jump and leave the C++ exception
    // unfinished; `built` carries the outcome out.
    if (!built) return luaL_error(L, "pb: cannot create the descriptor pool");
    // The metatable is attached only once the Pb exists, so the collector cannot run CollectPb on
    // raw memory.
    lua_newtable(L);
    lua_pushcfunction(L, CollectPb);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    const int pb = lua_gettop(L);

    lua_newtable(L);
    const luaL_Reg fns[] = {
        {"load", Entry<LoadImpl>}, {"encode", Entry<EncodeImpl>}, {"decode", Entry<DecodeImpl>}};
    for (const auto& fn : fns) {
        // All three functions hold the same userdata as upvalue, so they share the loaded types,
        // and the Pb lives as long as any of them can be reached.
        lua_pushvalue(L, pb);
        lua_pushcclosure(L, fn.func, 1);
        lua_setfield(L, -2, fn.name);
    }
    // The closures keep the userdata alive now; removing it leaves the module table on top as the
    // single result.
    lua_remove(L, pb);
    return 1;
}

}  // namespace lua
