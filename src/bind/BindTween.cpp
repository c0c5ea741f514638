/*
 * Connects the tween library to Lua under the module name Tweening. Script arguments arrive as
 * getters, setters, engine objects or tables; the helpers in the unnamed namespace turn them into
 * what the library takes, and the bound lambdas forward the call and hand the tween back as a
 * shared pointer. Calls that work on a target find its tweens by the address Identity computes, so
 * SetTarget and the per-target controls have to go through that same helper. Nothing is stored
 * here: BindTween only fills the registry it is given.
 */
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Transform.h"
#include "platform/lua/ClassBuilder.h"
#include "platform/tween/Tweens.h"
#include "platform/tween/ui/WidgetTweens.h"
#include "platform/ui/Widget.h"
#include "src/bind/BindAll.h"

namespace Orvex::bind {

namespace {

using engine::Color;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
using tween::Tween;
using tween::Tweener;
using tween::Tweens;
using TweenRef = std::shared_ptr<Tween>;

// Empty tag type. ClassBuilder needs a C++ type for the script class Tweens, and its entries are
// static functions, so no object of it is ever used.
struct TweensLibrary {};

// Scripts name targets by engine object; the identity is the object itself, as the shortcuts
// use it.
const void* Identity(engine::Object* target) {
    // Casting to void with dynamic_cast gives the start of the complete object, whatever base the
    // pointer came through. If the engine::Object part sits at 0x1010 inside an object starting at
    // 0x1000, the result is 0x1000; a plain conversion would give 0x1010 and miss tweens filed
    // under the other address. A null target gives a null identity.
    return target ? dynamic_cast<const void*>(target) : nullptr;
}

// Reads a script array of Vector3 into a vector, in index order from 1 to the table's length.
// Elements are read raw, so metamethods play no part. An empty table gives an empty vector, and
// one element of another type rejects the whole path instead of being skipped.
std::vector<Vector3> Points(const lua::TableRef& table) {
    std::vector<Vector3> points;
    lua_State* L = table.State();
    // A reference without a Lua state counts as an empty path; there is no stack to push it on.
    if (!L) return points;
    lua::StackGuard guard(L);
    table.Push(L);
    const auto n = static_cast<int>(lua_objlen(L, -1));
    for (int i = 1; i <= n; ++i) {
        // This pushes the element, so index -1 now means the element and no longer the table. The
        // pop below makes -1 the table again before the next round, which the next read relies on.
        lua_rawgeti(L, -1, i);
        // The type is tested before Get, and the answer is kept in a local because the element is
        // popped before the error is raised.
        const bool fits = lua::Type<Vector3>::Fits(L, -1);
        if (fits) points.push_back(lua::Type<Vector3>::Get(L, -1));
        lua_pop(L, 1);
        if (!fits) {
            // Takes the table off as well, so the exception leaves the stack at the height it had
            // on entry, as the normal return does.
            lua_pop(L, 1);
            throw std::invalid_argument("path points must be Vector3 values");
        }
    }
    lua_pop(L, 1);
    return points;
}

// Gives every value type one plain function shape whose address can be registered, as in
// &To<float>, and whose result is always a shared_ptr<Tweener>. Types that need a different call
// into the library, such as strings and quaternions, use lambdas in BindTween instead.
template <class T>
std::shared_ptr<Tweener> To(tween::Getter<T> g, tween::Setter<T> s, const T& end, float d) {
    return Tweens::To<T>(std::move(g), std::move(s), end, d);
}

// A callback constructor for a callback type that another module registers as a class (the
// string setter is System.Action_string): a plain module function making the same callback.
template <class F>
class WrapForm final : public lua::detail::Form {
public:
    // Accepts exactly one argument, and it must be a real Lua function. A table or userdata with a
    // __call metamethod is refused, and so is a function followed by an extra argument.
    bool Fits(lua_State* L, int n) const override {
        return n == 1 && lua_type(L, 1) == LUA_TFUNCTION;
    }
    // Reads argument 1 without testing it, so it relies on Fits having accepted the call. The
    // returned 1 is the number of results left on the Lua stack.
    int Invoke(lua_State* L, int) const override {
        lua::Push(L, lua::Type<F>::Wrap(lua::Type<lua::FunctionRef>::Get(L, 1)));
        return 1;
    }
};

// Registers one callback constructor in Tweening. Normally that registers the callback type
// itself; with sharedType set, the type already belongs to another module, so only a function
// wrapping a script function into that type is added.
template <class Sig>
void Constructor(lua::Registry& r, const std::string& name, bool sharedType) {
    if (!sharedType) {
        lua::RegisterCallback<Sig>(r, "Tweening", name);
        return;
    }
    auto& f = r.NewFunction("Tweening." + name, false, false);
    f.forms.push_back(std::make_unique<WrapForm<std::function<Sig>>>());
    r.AddModuleFunction("Tweening", name, f, "callback constructor");
}

// Registers the pair for one value type: "Float" gives FloatGetter, making a T(), and FloatSetter,
// making a void(const T&). The constant reference matters for sharing: the Int setter is
// void(const int&), a different type from System's void(int), so it needs its own registration.
template <class T>
void Accessors(lua::Registry& r, const char* name, bool sharedSetter = false) {
    Constructor<T()>(r, std::string(name) + "Getter", false);
    Constructor<void(const T&)>(r, std::string(name) + "Setter", sharedSetter);
}

}  // namespace

// The tweening module: the main class Tweens (making tweens, shortcuts, per-target control),
// Tween with its settings and control, Tweener and Sequence, the mode enumerations, the easing
// names and a getter and a setter callback constructor for every value type. Tweens live in a
// share the scripts hold with the running list; the settings return the same tween, so calls
// chain: Tweens.LocalMove(t, v, 1):SetDelay(0.5):OnComplete(f).
void BindTween(lua::Registry& r) {
    // Vector4, Rect and RectOffset belong to the tween library and are registered here. Vector2,
    // Vector3, Quaternion and Color are engine types, which this function uses without registering
    // them.
    lua::ClassBuilder<tween::Vector4>(r, "Tweening", "Vector4")
        .ValueType()
        .Constructor<>()
        .Constructor<float, float, float, float>()
        .Property("x", &tween::Vector4::x)
        .Property("y", &tween::Vector4::y)
        .Property("z", &tween::Vector4::z)
        .Property("w", &tween::Vector4::w);
    lua::ClassBuilder<tween::Rect>(r, "Tweening", "Rect")
        .ValueType()
        .Constructor<>()
        .Constructor<float, float, float, float>()
        .Property("x", &tween::Rect::x)
        .Property("y", &tween::Rect::y)
        .Property("width", &tween::Rect::width)
        .Property("height", &tween::Rect::height);
    lua::ClassBuilder<tween::RectOffset>(r, "Tweening", "RectOffset")
        .ValueType()
        .Constructor<>()
        .Constructor<int, int, int, int>()
        .Property("left", &tween::RectOffset::left)
        .Property("right", &tween::RectOffset::right)
        .Property("top", &tween::RectOffset::top)
        .Property("bottom", &tween::RectOffset::bottom);

    lua::EnumBuilder<tween::LoopType>(r, "Tweening", "LoopType")
        .Value("Restart", tween::LoopType::Restart)
        .Value("Yoyo", tween::LoopType::Yoyo)
        .Value("Incremental", tween::LoopType::Incremental);
    lua::EnumBuilder<tween::PathMode>(r, "Tweening", "PathMode")
        .Value("Ignore", tween::PathMode::Ignore)
        .Value("Full3D", tween::PathMode::Full3D)
        .Value("TopDown2D", tween::PathMode::TopDown2D)
        .Value("Sidescroller2D", tween::PathMode::Sidescroller2D);
    lua::EnumBuilder<tween::PathType>(r, "Tweening", "PathType")
        .Value("Linear", tween::PathType::Linear)
        .Value("CatmullRom", tween::PathType::CatmullRom);
    lua::EnumBuilder<tween::RotateMode>(r, "Tweening", "RotateMode")
        .Value("Fast", tween::RotateMode::Fast)
        .Value("FastBeyond360", tween::RotateMode::FastBeyond360)
        .Value("WorldAxisAdd", tween::RotateMode::WorldAxisAdd)
        .Value("LocalAxisAdd", tween::RotateMode::LocalAxisAdd);
    {
        lua::EnumBuilder<tween::Ease> ease(r, "Tweening", "Ease");
        // Walks the values 0 to kEaseCount - 1 and takes each name from EaseName, so the
        // enumeration has to stay contiguous from zero. An ease numbered at or above the count
        // would not reach scripts.
        for (int i = 0; i < tween::kEaseCount; ++i) {
            auto e = static_cast<tween::Ease>(i);
            ease.Value(tween::EaseName(e), e);
        }
    }

    // The lambdas take the shared pointer, not a Tween reference, so that a setting can return the
    // very same share for chaining. The control calls, Kill to Restart, return nothing and
    // therefore end a chain.
    lua::ClassBuilder<Tween>(r, "Tweening", "Tween")
        .Function("SetDelay",
                  [](const TweenRef& t, float s) {
                      t->SetDelay(s);
                      return t;
                  })
        .Function(
            "SetLoops",
            [](const TweenRef& t, int loops, tween::LoopType type) {
                // With the default, t:SetLoops(3) arrives here as SetLoops(3, LoopType::Restart).
                t->SetLoops(loops, type);
                return t;
            },
            lua::Defaults(tween::LoopType::Restart))
        .Function("SetEase",
                  [](const TweenRef& t, tween::Ease e) {
                      t->SetEase(e);
                      return t;
                  })
        .Function(
            "SetRelative",
            [](const TweenRef& t, bool on) {
                // Called without an argument this switches the setting on; a script passes false
                // to switch it off. SetSnapping and SetUpdate follow the same rule.
                t->SetRelative(on);
                return t;
            },
            lua::Defaults(true))
        .Function(
            "SetSnapping",
            [](const TweenRef& t, bool on) {
                t->SetSnapping(on);
                return t;
            },
            lua::Defaults(true))
        .Function(
            "SetUpdate",
            [](const TweenRef& t, bool independent) {
                t->SetUpdate(independent);
                return t;
            },
            lua::Defaults(true))
        .Function("SetTarget",
                  [](const TweenRef& t, engine::Object* target) {
                      // Life() is passed along because a bare address cannot show whether the
                      // object still exists. Null needs its own branch, since Life() cannot be
                      // called on it; the tween is then given a null target.
                      if (target)
                          t->SetTarget(Identity(target), target->Life());
                      else
                          t->SetTarget(nullptr);
                      return t;
                  })
        .Function("OnComplete",
                  [](const TweenRef& t, tween::Callback f) {
                      t->OnComplete(std::move(f));
                      return t;
                  })
        .Function("OnUpdate",
                  [](const TweenRef& t, tween::Callback f) {
                      t->OnUpdate(std::move(f));
                      return t;
                  })
        .Function("OnStepComplete",
                  [](const TweenRef& t, tween::Callback f) {
                      t->OnStepComplete(std::move(f));
                      return t;
                  })
        .Function(
            "Kill", [](const TweenRef& t, bool complete) { t->Kill(complete); },
            lua::Defaults(false))
        .Function("Complete", [](const TweenRef& t) { t->Complete(); })
        .Function("Pause", [](const TweenRef& t) { t->Pause(); })
        .Function("Play", [](const TweenRef& t) { t->Play(); })
        .Function(
            "Restart", [](const TweenRef& t, bool includeDelay) { t->Restart(includeDelay); },
            lua::Defaults(true))
        .Function("IsActive", [](const TweenRef& t) { return t->IsActive(); })
        .Function("IsPlaying", [](const TweenRef& t) { return t->IsPlaying(); })
        .Function("IsComplete", [](const TweenRef& t) { return t->IsComplete(); })
        .Function("Delay", [](const TweenRef& t) { return t->Delay(); })
        .Function("Duration", [](const TweenRef& t) { return t->Duration(); })
        .Function("Elapsed", [](const TweenRef& t) { return t->Elapsed(); })
        .Function("Loops", [](const TweenRef& t) { return t->Loops(); })
        .Function("CompletedLoops", [](const TweenRef& t) { return t->CompletedLoops(); });

    // From sits on Tweener and not on Tween, so a Sequence, whose base is Tween, does not offer
    // it.
    lua::ClassBuilder<Tweener>(r, "Tweening", "Tweener")
        .Base<Tween>()
        .Function("From", [](const std::shared_ptr<Tweener>& t) {
            t->From();
            return t;
        });

    using tween::Sequence;
    using SeqRef = std::shared_ptr<Sequence>;
    // Building calls return the sequence, not the tween just added, so they chain on the sequence.
    // As Sequence is itself a Tween, one sequence can be passed to another's Append, Join or
    // Insert.
    lua::ClassBuilder<Sequence>(r, "Tweening", "Sequence")
        .Base<Tween>()
        .Function("Append",
                  [](const SeqRef& s, const TweenRef& t) {
                      s->Append(t);
                      return s;
                  })
        .Function("Join",
                  [](const SeqRef& s, const TweenRef& t) {
                      s->Join(t);
                      return s;
                  })
        .Function("Insert",
                  [](const SeqRef& s, float at, const TweenRef& t) {
                      s->Insert(at, t);
                      return s;
                  })
        .Function("AppendInterval",
                  [](const SeqRef& s, float seconds) {
                      s->AppendInterval(seconds);
                      return s;
                  })
        .Function("AppendCallback",
                  [](const SeqRef& s, tween::Callback f) {
                      s->AppendCallback(std::move(f));
                      return s;
                  })
        .Function("InsertCallback", [](const SeqRef& s, float at, tween::Callback f) {
            s->InsertCallback(at, std::move(f));
            return s;
        });

    using tween::Getter;
    using tween::PathMode;
    using tween::PathType;
    using tween::RotateMode;
    using tween::Setter;
    lua::ClassBuilder<TweensLibrary>(r, "Tweening", "Tweens")
        .StaticLibrary()
        // Any value through a getter and a setter. A plain script function fits the float
        // form; the other number types take their Getter/Setter constructors.
        .Static("To", &To<float>)
        .Static("To", &To<double>)
        .Static("To", &To<int>)
        .Static("To", &To<unsigned>)
        .Static("To", &To<std::int64_t>)
        .Static("To", &To<std::uint64_t>)
        .Static("To",
                [](Getter<std::string> g, Setter<std::string> s, std::string end, float d) {
                    return std::shared_ptr<Tweener>(
                        Tweens::To(std::move(g), std::move(s), std::move(end), d));
                })
        .Static("To", &To<Vector2>)
        .Static("To", &To<Vector3>)
        .Static("To", &To<tween::Vector4>)
        .Static("To", &To<Color>)
        .Static("To", &To<tween::Rect>)
        .Static("To", &To<tween::RectOffset>)
        .Static("To",
                [](Getter<Quaternion> g, Setter<Quaternion> s, const Quaternion& end, float d) {
                    return std::shared_ptr<Tweener>(Tweens::To(std::move(g), std::move(s), end, d));
                })
        .Static(
            "Rotate",
            [](Getter<Quaternion> g, Setter<Quaternion> s, const Vector3& euler, float d,
               RotateMode mode) {
                // The end value is a Vector3 of Euler angles while getter and setter work on
                // quaternions, which is why this form has a name and a mode of its own.
                return std::shared_ptr<Tweener>(
                    Tweens::To(std::move(g), std::move(s), euler, d, mode));
            },
            lua::Defaults(RotateMode::Fast))
        .Static(
            "Path",
            [](Getter<Vector3> g, Setter<Vector3> s, const lua::TableRef& points, float d,
               PathType type, PathMode mode) {
                // Points runs before the library is entered, so a bad element throws without a
                // tween having been made.
                return std::shared_ptr<Tweener>(
                    Tweens::Path(std::move(g), std::move(s), Points(points), d, type, mode));
            },
            lua::Defaults(PathType::Linear, PathMode::Ignore))
        .Static("Sequence", [] { return Tweens::Sequence(); })
        .Static(
            "LocalMove",
            [](engine::Transform& t, const Vector3& to, float d, bool snap) {
                // Leaving out snap means false here, whereas calling SetSnapping with no argument
                // means true.
                return std::shared_ptr<Tweener>(Tweens::LocalMove(t, to, d, snap));
            },
            lua::Defaults(false))
        .Static(
            "Move",
            [](engine::Transform& t, const Vector3& to, float d, bool snap) {
                return std::shared_ptr<Tweener>(Tweens::Move(t, to, d, snap));
            },
            lua::Defaults(false))
        .Static("Scale", [](engine::Transform& t, const Vector3& to,
                            float d) { return std::shared_ptr<Tweener>(Tweens::Scale(t, to, d)); })
        .Static(
            "LocalRotate",
            [](engine::Transform& t, const Vector3& euler, float d, RotateMode mode) {
                return std::shared_ptr<Tweener>(Tweens::LocalRotate(t, euler, d, mode));
            },
            lua::Defaults(RotateMode::Fast))
        .Static(
            "PathOf",
            [](engine::Transform& t, const lua::TableRef& points, float d, PathType type,
               PathMode mode) {
                // Scripts see this as PathOf because the name Path is taken by the getter and
                // setter form; both reach an overload of Tweens::Path.
                return std::shared_ptr<Tweener>(Tweens::Path(t, Points(points), d, type, mode));
            },
            lua::Defaults(PathType::Linear, PathMode::Ignore))
        .Static(
            "LocalPath",
            [](engine::Transform& t, const lua::TableRef& points, float d, PathType type,
               PathMode mode) {
                return std::shared_ptr<Tweener>(
                    Tweens::LocalPath(t, Points(points), d, type, mode));
            },
            lua::Defaults(PathType::Linear, PathMode::Ignore))
        .Static("Color",
                [](ui::Widget& w, const Color& to, float d) {
                    return std::shared_ptr<Tweener>(tween::WidgetTweens::Color(w, to, d));
                })
        .Static("Fade",
                [](ui::Widget& w, float alpha, float d) {
                    return std::shared_ptr<Tweener>(tween::WidgetTweens::Fade(w, alpha, d));
                })
        .Static(
            "Kill",
            [](engine::Object* target, bool complete) {
                // Acts on a target's tweens, unlike the Kill method of a single tween, and returns
                // the library's result to the script.
                return Tweens::Kill(Identity(target), complete);
            },
            lua::Defaults(false))
        .Static("Complete",
                [](engine::Object* target) { return Tweens::Complete(Identity(target)); })
        .Static("Pause", [](engine::Object* target) { return Tweens::Pause(Identity(target)); })
        .Static("Play", [](engine::Object* target) { return Tweens::Play(Identity(target)); })
        .Static("Restart", [](engine::Object* target) { return Tweens::Restart(Identity(target)); })
        .Static("PlayingCount",
                [](engine::Object* target) { return Tweens::PlayingCount(Identity(target)); })
        .Static("IsTweening",
                [](engine::Object* target) { return Tweens::IsTweening(Identity(target)); })
        .Static("TotalPlaying", [] { return Tweens::TotalPlaying(); })
        .Static(
            "KillAll", [](bool complete) { return Tweens::KillAll(complete); },
            lua::Defaults(false));

    // Each value type accepted by Tweens.To has its pair in this list. A type added there needs a
    // line here too, or scripts get no constructor for its getter and setter.
    Accessors<float>(r, "Float");
    Accessors<double>(r, "Double");
    Accessors<int>(r, "Int");
    Accessors<unsigned>(r, "Uint");
    Accessors<std::int64_t>(r, "Long");
    Accessors<std::uint64_t>(r, "Ulong");
    // The setter type void(const std::string&) is already registered as System.Action_string,
    // hence the true: StringSetter becomes a plain function, while StringGetter is registered as
    // usual.
    Accessors<std::string>(r, "String", true);
    Accessors<Vector2>(r, "Vector2");
    Accessors<Vector3>(r, "Vector3");
    Accessors<tween::Vector4>(r, "Vector4");
    Accessors<Quaternion>(r, "Quaternion");
    Accessors<Color>(r, "Color");
    Accessors<tween::Rect>(r, "Rect");
    Accessors<tween::RectOffset>(r, "RectOffset");
}

}  // namespace Orvex::bind
