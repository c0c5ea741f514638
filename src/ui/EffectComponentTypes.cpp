/*
 * Turns the named values of UI templates into the C++ settings of the effect components, and
 * copies those settings between components. Register wraps two functions per type: one finds the
 * member for a field name, the other copies the members. The member's C++ type then picks the
 * Field::Into overload that checks and converts the value. An unknown name or a value of the wrong
 * kind ends in std::invalid_argument. A new setting has to be added to both functions of its type,
 * or copies will keep their default for it.
 */
#include "src/ui/EffectComponentTypes.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "platform/engine/bundle/ComponentTypes.h"
#include "src/ui/BindRenderQueueToWidget.h"
#include "src/ui/Effects.h"
#include "src/ui/ShowFps.h"
#include "src/ui/UIInvisibleWidget.h"
#include "src/ui/WrapGrid.h"

namespace {

using engine::TemplateValue;

// Must not return: the Into overloads dereference their pointer right after the check that calls
// this. A number given for a text setting reads "DropEffect.childs must be a text".
[[noreturn]] void Wrong(std::string_view type, std::string_view field, const char* wanted) {
    throw std::invalid_argument(std::string(type) + "." + std::string(field) + " must be " +
                                wanted);
}

// Kept apart from Wrong so that a misspelt name, as in "ThisDestroy has no field tme", is told
// from a bad value.
[[noreturn]] void Unknown(std::string_view type, std::string_view field) {
    throw std::invalid_argument(std::string(type) + " has no field " + std::string(field));
}

// Reads one template field into a component's setting, by the setting's C++ type.
struct Field {
    // Views and a reference, not copies: a Field is built for one setter call and must not be kept
    // after it.
    std::string_view type, name;
    const TemplateValue& v;

    // Whole numbers are stored as a separate alternative, so both are accepted: 1 and 0.5 are
    // equally good durations.
    void Into(float& out) const {
        if (auto* i = std::get_if<std::int64_t>(&v))
            out = static_cast<float>(*i);
        else if (auto* d = std::get_if<double>(&v))
            out = static_cast<float>(*d);
        else
            Wrong(type, name, "a number");
    }
    // A real is refused even when it has no fraction, so 2.0 throws where 2 is taken.
    void Into(int& out) const {
        auto* i = std::get_if<std::int64_t>(&v);
        if (!i) Wrong(type, name, "a whole number");
        out = static_cast<int>(*i);
    }
    // Only a real boolean passes; the numbers 0 and 1 are refused.
    void Into(bool& out) const {
        auto* b = std::get_if<bool>(&v);
        if (!b) Wrong(type, name, "true or false");
        out = *b;
    }
    void Into(std::string& out) const {
        auto* s = std::get_if<std::string>(&v);
        if (!s) Wrong(type, name, "a text");
        out = *s;
    }
    // The size must be exactly three; a shorter vector is refused, not padded with zeros.
    void Into(engine::Vector3& out) const {
        auto* vec = std::get_if<engine::TemplateVector>(&v);
        if (!vec || vec->size != 3) Wrong(type, name, "a vector of three numbers");
        out = {static_cast<float>(vec->v[0]), static_cast<float>(vec->v[1]),
               static_cast<float>(vec->v[2])};
    }
    // A text is looked up only as a name, so "3" in quotes is not read as curve number 3.
    void Into(tween::Ease& out) const {
        if (auto* s = std::get_if<std::string>(&v)) {
            auto e = tween::EaseFromName(*s);
            if (!e) Wrong(type, name, "an easing name such as \"OutQuad\"");
            out = *e;
        } else if (auto* i = std::get_if<std::int64_t>(&v);
                   i && *i >= 0 && *i < tween::kEaseCount) {
            // The range test above keeps the cast within 0 to kEaseCount - 1.
            out = static_cast<tween::Ease>(*i);
        } else {
            Wrong(type, name, "an easing name or number");
        }
    }
    // Names are compared exactly, so "yoyo" throws while "Yoyo" is accepted.
    void Into(tween::LoopType& out) const {
        if (auto* s = std::get_if<std::string>(&v)) {
            if (*s == "Restart")
                out = tween::LoopType::Restart;
            else if (*s == "Yoyo")
                out = tween::LoopType::Yoyo;
            else if (*s == "Incremental")
                out = tween::LoopType::Incremental;
            else
                Wrong(type, name, "Restart, Yoyo or Incremental");
        } else if (auto* i = std::get_if<std::int64_t>(&v); i && *i >= 0 && *i <= 2) {
            // The number is taken as the enum's own value, so reordering LoopType would change the
            // meaning of templates that use numbers.
            out = static_cast<tween::LoopType>(*i);
        } else {
            Wrong(type, name, "a loop mode");
        }
    }
    // Splits one comma-separated text into trimmed paths, replacing what the list held. "Left
    // Icon, b,,c" gives "Left Icon", "b" and "c": spaces inside a path stay, and the empty part is
    // dropped.
    void Into(std::vector<std::string>& out) const {
        std::string all;
        // Uses the text overload, so a value that is not a text is reported from there, before the
        // old list is cleared.
        Into(all);
        out.clear();
        std::size_t from = 0;
        // The last part ends at the text's size, which sets `from` to size + 1 and stops the loop.
        // For "a,b" (size 3) `from` runs 0, 2, 4.
        while (from <= all.size()) {
            std::size_t comma = all.find(',', from);
            if (comma == std::string::npos) comma = all.size();
            std::string part = all.substr(from, comma - from);
            while (!part.empty() && part.front() == ' ') part.erase(part.begin());
            while (!part.empty() && part.back() == ' ') part.pop_back();
            // Skipping empty parts makes an empty text give an empty list instead of one empty
            // path.
            if (!part.empty()) out.push_back(part);
            from = comma + 1;
        }
    }
};

// Registers T with its settings: `fields(field, component)` sets one by name and returns false
// for a name it does not know; `copy(from, to)` copies the settings.
template <class T, class Fields, class Copy>
void Register(engine::ComponentTypeRegistry& registry, const char* type, Fields fields, Copy copy) {
    // The setter keeps the `type` pointer and reads it on every later call, so the name must
    // outlive the registry; the callers below pass string literals.
    engine::RegisterComponentType<T>(
        registry, "", type,
        [type, fields](T& c, std::string_view name, const TemplateValue& v) {
            // The field functions only report an unknown name; this is where it becomes an
            // exception.
            if (!fields(Field{type, name, v}, c)) Unknown(type, name);
        },
        [copy](const T& from, T& to) { copy(from, to); });
}

// Into returns nothing, so the comma operator supplies the `true` that marks the name as known. A
// bad value throws before that result is reached.
template <class T>
bool BannerFields(const Field& f, T& c) {
    if (f.name == "start") return f.Into(c.start), true;
    if (f.name == "end") return f.Into(c.end), true;
    if (f.name == "duration") return f.Into(c.duration), true;
    if (f.name == "ease") return f.Into(c.ease), true;
    if (f.name == "stay") return f.Into(c.stay), true;
    return false;
}

// The private m_scale is not copied: each concrete class fixes it in its constructor.
template <class T>
void BannerCopy(const T& a, T& b) {
    b.start = a.start;
    b.end = a.end;
    b.duration = a.duration;
    b.ease = a.ease;
    b.stay = a.stay;
}

// `loop` is an int and takes whole numbers only, while `type` is a LoopType and takes a name or a
// number; the members' types alone make that choice.
template <class T>
bool LoopingFields(const Field& f, T& c) {
    if (f.name == "start") return f.Into(c.start), true;
    if (f.name == "end") return f.Into(c.end), true;
    if (f.name == "ease") return f.Into(c.ease), true;
    if (f.name == "loop") return f.Into(c.loop), true;
    if (f.name == "type") return f.Into(c.type), true;
    if (f.name == "duration") return f.Into(c.duration), true;
    if (f.name == "delay") return f.Into(c.delay), true;
    return false;
}

// Copies settings only; a tween running on the source is not carried over.
template <class T>
void LoopingCopy(const T& a, T& b) {
    b.start = a.start;
    b.end = a.end;
    b.ease = a.ease;
    b.loop = a.loop;
    b.type = a.type;
    b.duration = a.duration;
    b.delay = a.delay;
}

}  // namespace

void RegisterEffectComponentTypes(engine::ComponentTypeRegistry& registry) {
    Register<AwaitEffect>(
        registry, "AwaitEffect",
        [](const Field& f, AwaitEffect& c) {
            if (f.name == "content") return f.Into(c.content), true;
            if (f.name == "delay") return f.Into(c.delay), true;
            if (f.name == "interval") return f.Into(c.interval), true;
            return false;
        },
        [](const AwaitEffect& a, AwaitEffect& b) {
            // The label handle and the counters realTime and second belong to the running
            // component and are left out.
            b.content = a.content;
            b.delay = a.delay;
            b.interval = a.interval;
        });
    Register<ButtonScaleEffect>(
        registry, "ButtonScaleEffect",
        [](const Field& f, ButtonScaleEffect& c) {
            if (f.name == "start") return f.Into(c.start), true;
            if (f.name == "end") return f.Into(c.end), true;
            if (f.name == "ease") return f.Into(c.ease), true;
            if (f.name == "duration") return f.Into(c.duration), true;
            return false;
        },
        [](const ButtonScaleEffect& a, ButtonScaleEffect& b) {
            b.start = a.start;
            b.end = a.end;
            b.ease = a.ease;
            b.duration = a.duration;
        });
    Register<DropEffect>(
        registry, "DropEffect",
        [](const Field& f, DropEffect& c) {
            if (f.name == "ease") return f.Into(c.ease), true;
            // The template's "childs" fills childPaths, not the member `childs`, whose handles
            // Resolve looks up later.
            if (f.name == "childs") return f.Into(c.childPaths), true;
            if (f.name == "speed") {
                f.Into(c.speed);
                // PlayTween divides distance by speed: 300 units at speed 600 take 0.5 seconds.
                // Writing the test as !(speed > 0) refuses NaN as well as zero and negative
                // values.
                if (!(c.speed > 0)) throw std::invalid_argument("DropEffect.speed must be above 0");
                return true;
            }
            return false;
        },
        [](const DropEffect& a, DropEffect& b) {
            b.ease = a.ease;
            b.speed = a.speed;
            // The handles stay behind because they point at the source's children. SetChilds
            // clears the paths, so a source filled that way passes no children on.
            b.childPaths = a.childPaths;
        });
    Register<HpWord>(
        registry, "HpWord",
        [](const Field& f, HpWord& c) {
            // Sets the path only; PlayTween finds the label through it on first use.
            if (f.name == "hp") return f.Into(c.hpPath), true;
            // duration1 is the growing time, duration2 the shrinking time and duration3 the
            // shrink's delay, counted from the start of play. With 0.2, 0.3 and 0.5 the number is
            // full size at 0.2, starts shrinking at 0.5 and is gone at 0.8 seconds.
            if (f.name == "duration1") return f.Into(c.duration1), true;
            if (f.name == "duration2") return f.Into(c.duration2), true;
            if (f.name == "duration3") return f.Into(c.duration3), true;
            if (f.name == "ease") return f.Into(c.ease), true;
            return false;
        },
        [](const HpWord& a, HpWord& b) {
            // The `hp` handle is not copied: PlayTween searches only while it is empty, so a
            // copied one would write to the source's label.
            b.hpPath = a.hpPath;
            b.duration1 = a.duration1;
            b.duration2 = a.duration2;
            b.duration3 = a.duration3;
            b.ease = a.ease;
        });
    // PowerEffect and WarnEffect inherit the same settings from BannerEffect, so one pair of
    // templates serves both.
    Register<PowerEffect>(registry, "PowerEffect", BannerFields<PowerEffect>,
                          BannerCopy<PowerEffect>);
    Register<ResEffect>(
        registry, "ResEffect",
        [](const Field& f, ResEffect& c) {
            if (f.name == "ease") return f.Into(c.ease), true;
            // PlayTween overwrites y with its `end` argument, so only x and z of this setting
            // last.
            if (f.name == "endPos") return f.Into(c.endPos), true;
            if (f.name == "delay") return f.Into(c.delay), true;
            return false;
        },
        [](const ResEffect& a, ResEffect& b) {
            b.ease = a.ease;
            b.endPos = a.endPos;
            b.delay = a.delay;
        });
    Register<SwitchPanelEffect>(
        registry, "SwitchPanelEffect",
        [](const Field& f, SwitchPanelEffect& c) {
            if (f.name == "end_x") return f.Into(c.end_x), true;
            if (f.name == "move_dir") return f.Into(c.move_dir), true;
            if (f.name == "visiable") return f.Into(c.visiable), true;
            // Seconds for a full slide of end_x. With end_x 720 and strength 0.2, a panel 360
            // units from its goal takes 0.1 seconds.
            if (f.name == "strength") return f.Into(c.strength), true;
            if (f.name == "ease") return f.Into(c.ease), true;
            return false;
        },
        [](const SwitchPanelEffect& a, SwitchPanelEffect& b) {
            // startPos and endPos are left out because PlayTween works both out again on each
            // call.
            b.end_x = a.end_x;
            b.move_dir = a.move_dir;
            b.visiable = a.visiable;
            b.strength = a.strength;
            b.ease = a.ease;
        });
    Register<TurnTableEffect>(
        registry, "TurnTableEffect",
        [](const Field& f, TurnTableEffect& c) {
            // The angle and duration are arguments of PlayTween, which leaves the curve as the
            // only setting.
            if (f.name == "ease") return f.Into(c.ease), true;
            return false;
        },
        [](const TurnTableEffect& a, TurnTableEffect& b) { b.ease = a.ease; });
    Register<TweenPositionEffect>(registry, "TweenPositionEffect",
                                  LoopingFields<TweenPositionEffect>,
                                  LoopingCopy<TweenPositionEffect>);
    Register<TweenScaleEffect>(registry, "TweenScaleEffect", LoopingFields<TweenScaleEffect>,
                               LoopingCopy<TweenScaleEffect>);
    Register<WarnEffect>(registry, "WarnEffect", BannerFields<WarnEffect>, BannerCopy<WarnEffect>);
    Register<WindowScaleEffect>(
        registry, "WindowScaleEffect",
        [](const Field& f, WindowScaleEffect& c) {
            if (f.name == "end") return f.Into(c.end), true;
            if (f.name == "center") return f.Into(c.center), true;
            if (f.name == "ease") return f.Into(c.ease), true;
            if (f.name == "duration1") return f.Into(c.duration1), true;
            if (f.name == "duration2") return f.Into(c.duration2), true;
            return false;
        },
        [](const WindowScaleEffect& a, WindowScaleEffect& b) {
            b.end = a.end;
            b.center = a.center;
            b.ease = a.ease;
            b.duration1 = a.duration1;
            b.duration2 = a.duration2;
        });
    Register<ThisDestroy>(
        registry, "ThisDestroy",
        [](const Field& f, ThisDestroy& c) {
            if (f.name == "time") return f.Into(c.time), true;
            return false;
        },
        [](const ThisDestroy& a, ThisDestroy& b) { b.time = a.time; });
    // The diagnostics: no settings of their own.
    engine::RegisterComponentType<ShowFps>(registry, "", "ShowFps");
    engine::RegisterComponentType<Orvex::WrapGrid>(registry, "Orvex", "WrapGrid");
    // The binding target is set by UIUtil.SetInvisible: a copy starts unbound, as a template's
    // reference to another of its objects cannot be carried over to the copy.
    engine::RegisterComponentType<Orvex::BindRenderQueueToWidget>(registry, "Orvex",
                                                                  "BindRenderQueueToWidget");
    // Calls the registry directly because Register always passes the empty module. The module is
    // therefore written out in the names used for error messages.
    engine::RegisterComponentType<Orvex::UIInvisibleWidget>(
        registry, "Orvex", "UIInvisibleWidget",
        [](Orvex::UIInvisibleWidget& w, std::string_view name, const TemplateValue& v) {
            // Its place in the drawing order is all it has.
            if (name != "depth") Unknown("Orvex.UIInvisibleWidget", name);
            // The depth is set through SetDepth, so the value is first checked and converted into
            // a local.
            int depth = 0;
            Field{"Orvex.UIInvisibleWidget", name, v}.Into(depth);
            w.SetDepth(depth);
        },
        [](const Orvex::UIInvisibleWidget& a, Orvex::UIInvisibleWidget& b) {
            // What a copy takes over is decided by the widget's own method, not by a list of
            // members here.
            b.CopyWidgetState(a);
        });
}
