/*
 * Carries calls from Lua into bound C++ code and back. CallFunction picks a form for the arguments
 * through Dispatch, the index and newindex functions route properties to getters and setters, and
 * the rest manages the userdata boxes that hold native objects. Noexcept helpers leave an
 * exception's text in the context's pendingError and return a code; the outer function raises the
 * Lua error once they have returned. That order matters because lua_error may jump over
 * destructors. ToBox is the check that tells a native object from other userdata.
 */
#include "platform/lua/Trampolines.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "platform/lua/Context.h"
#include "platform/lua/LuaApi.h"
#include "platform/lua/Registry.h"

namespace lua::detail {

// Only the address matters: as a light userdata key in a metatable it leads to the ClassInfo, and
// no script string can collide with it.
char g_classKey;

namespace {

// Rounds the header up to a multiple of 16, where a boxed value starts: a Box of 40 bytes would
// give 55 & ~15 = 48.
constexpr std::size_t kValueOffset = (sizeof(Box) + 15) & ~std::size_t{15};

// Raises the pending error of the runtime. Called only after every C++ object of the failing
// call has been destroyed.
[[noreturn]] int RaisePending(lua_State* L, Context& ctx) {
    lua_pushlstring(L, ctx.pendingError.data(), ctx.pendingError.size());
    lua_error(L);
    __builtin_unreachable();
}

void SetPending(Context& ctx, std::string_view text) noexcept {
    try {
        ctx.pendingError.assign(text);
    } catch (...) {
        // No memory for the text: an empty message is raised rather than letting the exception end
        // the process through noexcept.
        ctx.pendingError.clear();
    }
}

std::string Spelled(lua_State* L, const TypeDoc& t) {
    using K = TypeDoc::Kind;
    switch (t.kind) {
        case K::Any:
        case K::Rest:
            return "any value";
        case K::Nil:
            return "nil";
        case K::Boolean:
            return "boolean";
        case K::Integer:
            return "integer";
        case K::Number:
            return "number";
        case K::String:
            return "string";
        case K::Function:
        case K::Callback:
            return "function";
        case K::Table:
            return "table";
        case K::Enum:
        case K::Object:
            if (const ClassInfo* cls = RegistryOf(L).Find(t.cls); cls && cls->defined)
                return cls->fullName;
            return t.kind == K::Enum ? "integer" : "object";
    }
    return "any value";
}

std::string Given(lua_State* L, int index, int n) {
    if (index > n) return "no value";
    if (const Box* box = ToBox(L, index)) {
        if (!box->Alive()) return "destroyed " + box->cls->fullName;
        return box->cls->fullName;
    }
    return lua_typename(L, lua_type(L, index));
}

// "<function>: argument 2: expected string, got nil": among the forms that take this many
// arguments (or, when none does, those that take more), the argument where those that went
// furthest stop fitting, what they take there and what was given.
std::string NoMatch(lua_State* L, const FunctionInfo& f, int n) {
    struct Candidate {
        int misfit;  // a stack position
        int leading;
        FormDoc doc;
    };
    std::vector<Candidate> fitting, longer;
    int most = 0, leading = 0;
    for (const auto& form : f.forms) {
        Candidate c{form->Misfit(L, n), form->Leading(), form->Doc()};
        // Leading slots come before the documented parameters. With leading 1, n 3 and two
        // required parameters, given and least are both 2, and a misfit at stack position 3 is
        // reported as argument 2.
        const int given = n - c.leading;
        const auto size = static_cast<int>(c.doc.params.size());
        const bool rest = size > 0 && c.doc.params.back().kind == TypeDoc::Kind::Rest;
        const int least = size - c.doc.defaults - (rest ? 1 : 0);
        most = std::max(most, size);
        leading = c.leading;
        // Drops forms whose misfit is not on a documented parameter; this also keeps
        // params[position - 1] below in range.
        if (c.misfit - c.leading <= 0 || c.misfit - c.leading > size) continue;
        // Forms that take fewer arguments than were given go into neither list; if no candidate is
        // left, the count message below can report them.
        if (given >= least && (rest || given <= size)) {
            fitting.push_back(std::move(c));
        } else if (given < least) {
            longer.push_back(std::move(c));
        }
    }
    const std::vector<Candidate>& candidates = fitting.empty() ? longer : fitting;
    int furthest = 0;
    for (const Candidate& c : candidates) furthest = std::max(furthest, c.misfit);
    std::vector<std::string> wanted;
    int position = 0;
    for (const Candidate& c : candidates) {
        if (c.misfit != furthest) continue;
        position = c.misfit - c.leading;
        std::string name = Spelled(L, c.doc.params[position - 1]);
        // Overloads that want the same type there are named once; three different names join as
        // "a, b or c".
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end())
            wanted.push_back(std::move(name));
    }
    if (!wanted.empty()) {
        std::string expected;
        for (std::size_t i = 0; i < wanted.size(); ++i)
            expected += (i == 0 ? "" : i + 1 == wanted.size() ? " or " : ", ") + wanted[i];
        return f.fullName + ": argument " + std::to_string(position) + ": expected " + expected +
               ", got " + Given(L, furthest, n);
    }
    if (n - leading > most) {
        return f.fullName + ": expected at most " + std::to_string(most) +
               (most == 1 ? " argument" : " arguments") + ", got " + std::to_string(n - leading);
    }
    return f.noMatchError;
}

// The exception boundary of every bound function: returns the number of results, or -1 with
// the error text left in the context.
int Dispatch(lua_State* L, const FunctionInfo& f) noexcept {
    const int n = lua_gettop(L);
    try {
        // An object of exactly the class a form's first parameter names goes to that form
        // first: a transform should not pay for the scene-object form's full check before its
        // own. Only the strict pass is reordered; a form that does not take it after all falls
        // back to the order of registration.
        const Form* exact = nullptr;
        if (f.forms.size() > 1 && n >= 1 && lua_type(L, 1) == LUA_TUSERDATA) {
            if (const Box* box = ToBox(L, 1)) {
                for (const auto& form : f.forms) {
                    if (form->FirstClass(L) != box->cls) continue;
                    exact = form.get();
                    if (const int results = exact->TryInvokeFirstKnown(L, n, box);
                        results != Form::kNoFit)
                        return results;
                    // Only the first form naming this class is tried early; the loop below skips
                    // it, since it has already declined.
                    break;
                }
            }
        }
        // Apart from that early try, the first form that fits wins, so registration order decides
        // between overloads that take the same arguments.
        for (const auto& form : f.forms) {
            if (form.get() == exact) continue;
            if (const int results = form->TryInvoke(L, n); results != Form::kNoFit) return results;
        }
        // Lua's own conversions, only once no form takes the arguments as they are: a call that
        // resolves without them never changes its choice.
        for (const auto& form : f.forms) {
            if (form->FitsCoerced(L, n)) return form->Invoke(L, n);
        }
        // Checked only after the forms have declined, so successful calls do not pay for it and a
        // dead object gets a clearer message than a type mismatch.
        if (f.instance && n >= 1) {
            if (Box* box = ToBox(L, 1); box && !box->Alive()) {
                SetPending(*f.context, "attempt to call " + f.fullName + " on a destroyed object");
                return -1;
            }
        }
        SetPending(*f.context, NoMatch(L, f, n));
    } catch (const std::exception& e) {
        SetPending(*f.context, e.what());
    } catch (...) {
        SetPending(*f.context, "native exception in " + f.fullName);
    }
    return -1;
}

}  // namespace

int CallFunction(lua_State* L) {
    // The closure's first upvalue is the FunctionInfo. Nothing in this frame has a destructor, so
    // raising after Dispatch has returned skips no cleanup.
    const auto* f = static_cast<const FunctionInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    const int results = Dispatch(L, *f);
    if (results >= 0) return results;
    return RaisePending(L, *f->context);
}

// A null e stands for an exception not derived from std::exception. Building its text can itself
// throw, and the inner catch keeps that from crossing noexcept.
void SetCallError(const FunctionInfo& f, const std::exception* e) noexcept {
    if (e) {
        SetPending(*f.context, e->what());
        return;
    }
    try {
        SetPending(*f.context, "native exception in " + f.fullName);
    } catch (...) {
        f.context->pendingError.clear();
    }
}

int RaiseCallError(lua_State* L, const FunctionInfo& f) {
    RaisePending(L, *f.context);
}

namespace {

// 1: value pushed; 0: object not usable; -1: error pending.
int GetBoundary(lua_State* L, const PropertyInfo& p, int self) noexcept {
    try {
        return p.get->Get(L, self) ? 1 : 0;
    } catch (const std::exception& e) {
        SetPending(*p.context, e.what());
    } catch (...) {
        SetPending(*p.context, "native exception in " + p.fullName);
    }
    return -1;
}

// Same codes as GetBoundary, except that 1 means stored. A 0 does not say whether self or the
// value was refused; RunSetter works that out.
int SetBoundary(lua_State* L, const PropertyInfo& p, int self, int value) noexcept {
    try {
        return p.set->Set(L, self, value) ? 1 : 0;
    } catch (const std::exception& e) {
        SetPending(*p.context, e.what());
    } catch (...) {
        SetPending(*p.context, "native exception in " + p.fullName);
    }
    return -1;
}

bool SelfUsable(lua_State* L, int self) {
    Box* box = ToBox(L, self);
    return box && box->Alive();
}

int RunGetter(lua_State* L, const PropertyInfo& p, int self) {
    const int r = GetBoundary(L, p, self);
    if (r == 1) return 1;
    if (r == 0) SetPending(*p.context, "attempt to index " + p.name + " on a nil value");
    return RaisePending(L, *p.context);
}

int RunSetter(lua_State* L, const PropertyInfo& p, int self, int value) {
    if (!p.set) {
        SetPending(*p.context, "attempt to write read-only variable " + p.fullName);
        return RaisePending(L, *p.context);
    }
    const int r = SetBoundary(L, p, self, value);
    if (r == 1) return 0;
    if (r == 0) {
        // Self 0 marks a static property, which has no object to blame. If the object is alive, or
        // none is needed, the value is reported instead.
        if (self != 0 && !SelfUsable(L, self))
            SetPending(*p.context, "attempt to index " + p.name + " on a nil value");
        else
            SetPending(*p.context, "invalid value for variable " + p.fullName);
    }
    return RaisePending(L, *p.context);
}

}  // namespace

// Instance metatable __index: upvalue 1 is the flattened member table.
int InstanceVariable(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    // Light userdata marks a property; methods and nil are returned as they are, so reading an
    // unknown field gives nil without an error.
    if (lua_type(L, -1) != LUA_TLIGHTUSERDATA) return 1;
    const auto* p = static_cast<const PropertyInfo*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return RunGetter(L, *p, 1);
}

int InstanceNewIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (lua_type(L, -1) == LUA_TLIGHTUSERDATA) {
        const auto* p = static_cast<const PropertyInfo*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        return RunSetter(L, *p, 1, 3);
    }
    const auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
    lua_pushfstring(L, "attempt to set unknown field %s of %s", luaL_typename(L, 2),
                    cls->fullName.c_str());
    // The type name serves for keys that are not strings, as lua_tostring gives null for a table
    // or boolean; a key of 5 reads "unknown field number".
    if (lua_type(L, 2) == LUA_TSTRING) {
        lua_pop(L, 1);
        lua_pushfstring(L, "attempt to set unknown field %s of %s", lua_tostring(L, 2),
                        cls->fullName.c_str());
    }
    return lua_error(L);
}

// Class table __index and __newindex: upvalue 1 is the statics table; __index's upvalue 3 is
// the member table, so that `Class.Method(object, ...)` reaches instance functions too.
int StaticIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushvalue(L, 2);
        lua_rawget(L, lua_upvalueindex(3));
        // Instance properties need an object, so reading one through the class gives nil; only
        // functions pass.
        if (lua_type(L, -1) != LUA_TFUNCTION) lua_pushnil(L);
        return 1;
    }
    if (lua_type(L, -1) != LUA_TLIGHTUSERDATA) return 1;
    const auto* p = static_cast<const PropertyInfo*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return RunGetter(L, *p, 0);
}

int StaticNewIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (lua_type(L, -1) == LUA_TLIGHTUSERDATA) {
        const auto* p = static_cast<const PropertyInfo*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        return RunSetter(L, *p, 0, 3);
    }
    if (!lua_isnil(L, -1)) {
        const auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
        lua_pushfstring(L, "attempt to write constant %s.%s", cls->fullName.c_str(),
                        lua_tostring(L, 2));
        return lua_error(L);
    }
    lua_pop(L, 1);
    // Unknown names go into the class table itself, so scripts can add to a class. The raw write
    // does not call this function again, and later reads and writes of that name bypass both
    // metamethods while it is set.
    lua_rawset(L, 1);
    return 0;
}

int Collect(lua_State* L) {
    auto* box = static_cast<Box*>(lua_touserdata(L, 1));
    if (!box || box->magic != kBoxMagic) return 0;
    // Owned objects are deleted; values are destroyed in place because their memory is part of the
    // userdata. Other kinds leave the object alone.
    if (box->kind == BoxKind::Owned && box->ptr)
        box->cls->deleteOwned(box->ptr);
    else if (box->kind == BoxKind::Value && box->ptr)
        box->cls->destroyValue(box->ptr);
    box->~Box();
    // A second call on the same userdata then stops at the magic test, and ToBox refuses it.
    box->magic = 0;
    return 0;
}

namespace {

int DescribeBoundary(lua_State* L, const Box& box, Context& ctx) noexcept {
    try {
        std::string text;
        if (!box.Alive()) {
            text = box.cls->fullName + ": destroyed";
        } else if (box.cls->describe) {
            text = box.cls->describe(box.ptr, *box.cls);
        } else {
            char buf[32];
            std::snprintf(buf, sizeof buf, ": %p", box.identity);
            text = box.cls->fullName + buf;
        }
        ctx.pendingError = std::move(text);
        return 1;
    } catch (const std::exception& e) {
        SetPending(ctx, e.what());
    }
    return -1;
}

}  // namespace

int ToString(lua_State* L) {
    Box* box = ToBox(L, 1);
    if (!box) {
        lua_pushstring(L, "(not a native object)");
        return 1;
    }
    Context& ctx = ContextOf(L);
    // The text travels through the context's buffer: no C++ string lives across the push.
    if (DescribeBoundary(L, *box, ctx) < 0) return RaisePending(L, ctx);
    lua_pushlstring(L, ctx.pendingError.data(), ctx.pendingError.size());
    return 1;
}

int Equal(lua_State* L) {
    Box* a = ToBox(L, 1);
    Box* b = ToBox(L, 2);
    // Two boxes for one object compare equal; anything that is not a box makes the result false.
    lua_pushboolean(L, a && b && a->identity == b->identity);
    return 1;
}

int IsNull(lua_State* L) {
    if (lua_isnoneornil(L, 1)) {
        lua_pushboolean(L, 1);
        return 1;
    }
    Box* box = ToBox(L, 1);
    // A number or string is not null: only nil, a missing argument or a box whose object is gone
    // counts.
    lua_pushboolean(L, box && !box->Alive());
    return 1;
}

Box* ToBox(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA) return nullptr;
    // The size test comes before any field is read, since a smaller foreign userdata has no magic
    // word to look at.
    if (lua_objlen(L, index) < sizeof(Box)) return nullptr;
    if (!lua_getmetatable(L, index)) return nullptr;
    lua_pushlightuserdata(L, &g_classKey);
    lua_rawget(L, -2);
    auto* cls = static_cast<ClassInfo*>(lua_touserdata(L, -1));
    // Drops the metatable and the lookup result, so that a relative index names the same slot
    // again below.
    lua_pop(L, 2);
    if (!cls) return nullptr;
    auto* box = static_cast<Box*>(lua_touserdata(L, index));
    // The magic word guards against a script moving a class metatable onto a foreign userdata.
    if (box->magic != kBoxMagic || box->cls != cls) return nullptr;
    return box;
}

void* ObjectAs(const Box& box, const ClassInfo* want) {
    void* p = box.ptr;
    // Each toBase step may move the pointer, as a base can sit at another address inside the
    // object. From C through B to A takes two steps. The caller must know that want is the class
    // or one of its bases: there is no failure result.
    for (const ClassInfo* c = box.cls; c != want && c; c = c->base) p = c->toBase(p);
    return p;
}

Box* NewBox(lua_State* L, ClassInfo* cls, BoxKind kind) {
    const std::size_t size = kind == BoxKind::Value ? kValueOffset + cls->valueSize : sizeof(Box);
    void* mem = lua_newuserdata(L, size);
    auto* box = new (mem) Box;
    box->cls = cls;
    if (kind == BoxKind::Value) box->ptr = static_cast<char*>(mem) + kValueOffset;
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatableRef);
    lua_setmetatable(L, -2);
    // The kind is set by the caller once the object is in place, so that a failure before that
    // leaves a box the collector ignores.
    return box;
}

Registry& RegistryOf(lua_State* L) {
    // Set by the State constructor and cleared only after lua_close has finished, so finalizers
    // can still reach the registry.
    return *ContextOf(L).registry;
}

}  // namespace lua::detail
