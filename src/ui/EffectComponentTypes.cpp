/*
 * Describes which settings UI templates may give each effect component and where each value is
 * stored, then registers the components under the names templates use. Each builder function fills
 * a field table, pairing a rule (field name, kind of value, help text) with a member pointer, or
 * with a setter where plain storing is not enough. RegisterEffectComponentTypes builds these
 * tables as it goes and passes each one on with its type's module and name. Effects with the same
 * settings share a templated builder, and small helpers make the recurring rules, so a change to a
 * helper reaches every table that uses it. A member added to an effect cannot be set through its
 * table until it gets an entry there.
 */
#include "src/ui/EffectComponentTypes.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/engine/bundle/ComponentTypes.h"
#include "platform/engine/bundle/FieldTable.h"
#include "src/ui/BindRenderQueueToWidget.h"
#include "src/ui/Effects.h"
#include "src/ui/ShowFps.h"
#include "src/ui/UIInvisibleWidget.h"
#include "src/ui/WrapGrid.h"

namespace {

using engine::FieldRule;
using engine::TemplateValue;
using Kind = FieldRule::Kind;

template <class T>
using Table = engine::FieldTable<T>;

// Built once, on the first call, by walking the enumerators from 0 to kEaseCount - 1, so the name
// at index i belongs to the curve whose value is i. Templates may give the curve by number as well
// as by name, so sorting or filtering this list would break the match between the two. The list is
// static, so the returned reference outlives the call.
const std::vector<std::string>& EaseNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (int i = 0; i < tween::kEaseCount; ++i)
            all.emplace_back(tween::EaseName(static_cast<tween::Ease>(i)));
        return all;
    }();
    return names;
}

// Used by all the tables here except those of AwaitEffect, ThisDestroy and
// Orvex.UIInvisibleWidget.
FieldRule Ease() {
    return FieldRule::OneOf("ease", EaseNames(), true, "the easing curve");
}
// Makes the same rule as Number; the name only tells the reader the unit. Neither helper sets a
// range, so a field that needs one checks it in its own setter, as DropEffect's speed does.
FieldRule Seconds(const char* name, std::string doc = {}) {
    return FieldRule::Of(name, Kind::Number, std::move(doc));
}
FieldRule Number(const char* name, std::string doc = {}) {
    return FieldRule::Of(name, Kind::Number, std::move(doc));
}
FieldRule Vector3(const char* name, std::string doc = {}) {
    return FieldRule::Vec(name, 3, 3, std::move(doc));
}

// The fields of the banners (PowerEffect, WarnEffect).
template <class T>
Table<T> Banner(const char* type) {
    // T must have the members start, end, duration, ease and stay, or the instantiation does not
    // compile. The text in type is not derived from T, so the caller has to keep the two in step.
    Table<T> t(type, true);
    t.Member(Vector3("start"), &T::start)
        .Member(Vector3("end"), &T::end)
        .Member(Seconds("duration"), &T::duration)
        .Member(Ease(), &T::ease)
        .Member(Seconds("stay", "seconds the banner stays"), &T::stay);
    return t;
}

// The fields of the looping tweens (TweenPositionEffect, TweenScaleEffect).
template <class T>
Table<T> Looping(const char* type) {
    Table<T> t(type, true);
    // The loop mode names stand in the order of the numbers templates may write instead: Yoyo,
    // second in the list, goes with 1. A new mode belongs at the end, or the existing numbers
    // would shift.
    t.Member(Vector3("start"), &T::start)
        .Member(Vector3("end"), &T::end)
        .Member(Ease(), &T::ease)
        .Member(FieldRule::Of("loop", Kind::Int, "repeats; -1 for ever"), &T::loop)
        .Member(FieldRule::OneOf("type", {"Restart", "Yoyo", "Incremental"}, true, "loop mode"),
                &T::type)
        .Member(Seconds("duration"), &T::duration)
        .Member(Seconds("delay"), &T::delay);
    return t;
}

Table<AwaitEffect> Await() {
    Table<AwaitEffect> t("AwaitEffect", true);
    // The two timings differ in unit: delay is in seconds, interval in frames. An interval of 30
    // is half a second at 60 frames per second but a full second at 30.
    t.Member(FieldRule::Of("content", Kind::Text, "the text the dots follow"),
             &AwaitEffect::content)
        .Member(Seconds("delay"), &AwaitEffect::delay)
        .Member(FieldRule::Of("interval", Kind::Int, "frames between dots"),
                &AwaitEffect::interval);
    return t;
}

Table<ButtonScaleEffect> ButtonScale() {
    Table<ButtonScaleEffect> t("ButtonScaleEffect", true);
    t.Member(Vector3("start"), &ButtonScaleEffect::start)
        .Member(Vector3("end"), &ButtonScaleEffect::end)
        .Member(Ease(), &ButtonScaleEffect::ease)
        .Member(Seconds("duration"), &ButtonScaleEffect::duration);
    return t;
}

Table<DropEffect> Drop() {
    Table<DropEffect> t("DropEffect", true);
    // The speed goes through Field instead of Member because its value is checked before it is
    // stored. Without a member pointer in the entry, the second function says how the setting
    // passes from one component to another.
    t.Member(Ease(), &DropEffect::ease)
        .Member(FieldRule::Of("childs", Kind::TextList,
                              "paths of the children below the effect's object, comma-separated")
                    .AsChildPath(),
                &DropEffect::childPaths)
        .Field(
            Number("speed", "above 0"),
            [](DropEffect& c, const TemplateValue& v) {
                // Narrowed before the test, so the value checked is the value stored: 1e-50 is
                // above 0 as a double but becomes 0 as a float, and is refused.
                const auto speed = static_cast<float>(engine::FieldNumber(v));
                // The negated form also refuses NaN, for which speed > 0 is false; speed <= 0
                // would let it through. Throwing before the assignment leaves the component's old
                // speed in place.
                if (!(speed > 0)) throw std::invalid_argument("DropEffect.speed must be above 0");
                c.speed = speed;
            },
            [](const DropEffect& a, DropEffect& b) { b.speed = a.speed; });
    return t;
}

Table<HpWord> Hp() {
    Table<HpWord> t("HpWord", true);
    t.Member(FieldRule::Of("hp", Kind::Text,
                           "path of the label's object below the effect's (\"\" for its own)")
                 .AsChildPath(),
             &HpWord::hpPath)
        .Member(Seconds("duration1"), &HpWord::duration1)
        .Member(Seconds("duration2"), &HpWord::duration2)
        .Member(Seconds("duration3"), &HpWord::duration3)
        .Member(Ease(), &HpWord::ease);
    return t;
}

Table<ResEffect> Res() {
    Table<ResEffect> t("ResEffect", true);
    t.Member(Ease(), &ResEffect::ease)
        .Member(Vector3("endPos"), &ResEffect::endPos)
        .Member(Seconds("delay"), &ResEffect::delay);
    return t;
}

Table<SwitchPanelEffect> SwitchPanel() {
    Table<SwitchPanelEffect> t("SwitchPanelEffect", true);
    // The quoted names are the keys templates write, so respelling one, visiable included, means
    // changing the templates that set it.
    t.Member(Number("end_x", "where the panel slides to"), &SwitchPanelEffect::end_x)
        .Member(FieldRule::Of("move_dir", Kind::Int, "1 or -1"), &SwitchPanelEffect::move_dir)
        .Member(FieldRule::Of("visiable", Kind::Bool), &SwitchPanelEffect::visiable)
        .Member(Seconds("strength"), &SwitchPanelEffect::strength)
        .Member(Ease(), &SwitchPanelEffect::ease);
    return t;
}

Table<TurnTableEffect> TurnTable() {
    Table<TurnTableEffect> t("TurnTableEffect", true);
    t.Member(Ease(), &TurnTableEffect::ease);
    return t;
}

Table<WindowScaleEffect> WindowScale() {
    Table<WindowScaleEffect> t("WindowScaleEffect", true);
    t.Member(Vector3("end"), &WindowScaleEffect::end)
        .Member(Vector3("center"), &WindowScaleEffect::center)
        .Member(Ease(), &WindowScaleEffect::ease)
        .Member(Seconds("duration1"), &WindowScaleEffect::duration1)
        .Member(Seconds("duration2"), &WindowScaleEffect::duration2);
    return t;
}

Table<ThisDestroy> Destroy() {
    Table<ThisDestroy> t("ThisDestroy", true);
    t.Member(Seconds("time", "seconds until the object is destroyed"), &ThisDestroy::time);
    return t;
}

Table<Orvex::UIInvisibleWidget> Invisible() {
    // Its place in the drawing order is all it has.
    Table<Orvex::UIInvisibleWidget> t("Orvex.UIInvisibleWidget");
    // Set through SetDepth, not by writing a member. This entry has no copy function; the
    // registration below supplies one for the whole widget.
    t.Field(FieldRule::Of("depth", Kind::Int),
            [](Orvex::UIInvisibleWidget& w, const TemplateValue& v) {
                w.SetDepth(static_cast<int>(engine::FieldNumber(v)));
            });
    return t;
}

}  // namespace

// Meant to run once for a registry: a second run would throw at AwaitEffect, the first name. When
// a later name is the one already taken, the registrations before it have already been made.
void RegisterEffectComponentTypes(engine::ComponentTypeRegistry& registry) {
    using engine::RegisterComponentType;
    RegisterComponentType<AwaitEffect>(registry, "", "AwaitEffect", Await());
    RegisterComponentType<ButtonScaleEffect>(registry, "", "ButtonScaleEffect", ButtonScale());
    RegisterComponentType<DropEffect>(registry, "", "DropEffect", Drop());
    RegisterComponentType<HpWord>(registry, "", "HpWord", Hp());
    RegisterComponentType<PowerEffect>(registry, "", "PowerEffect",
                                       Banner<PowerEffect>("PowerEffect"));
    RegisterComponentType<ResEffect>(registry, "", "ResEffect", Res());
    RegisterComponentType<SwitchPanelEffect>(registry, "", "SwitchPanelEffect", SwitchPanel());
    RegisterComponentType<TurnTableEffect>(registry, "", "TurnTableEffect", TurnTable());
    RegisterComponentType<TweenPositionEffect>(registry, "", "TweenPositionEffect",
                                               Looping<TweenPositionEffect>("TweenPositionEffect"));
    RegisterComponentType<TweenScaleEffect>(registry, "", "TweenScaleEffect",
                                            Looping<TweenScaleEffect>("TweenScaleEffect"));
    RegisterComponentType<WarnEffect>(registry, "", "WarnEffect", Banner<WarnEffect>("WarnEffect"));
    RegisterComponentType<WindowScaleEffect>(registry, "", "WindowScaleEffect", WindowScale());
    RegisterComponentType<ThisDestroy>(registry, "", "ThisDestroy", Destroy());
    // The diagnostics: no settings of their own.
    RegisterComponentType<ShowFps>(registry, "", "ShowFps");
    RegisterComponentType<Orvex::WrapGrid>(registry, "Orvex", "WrapGrid");
    // The binding target is set by UIUtil.SetInvisible: a copy starts unbound, as a template's
    // reference to another of its objects cannot be carried over to the copy.
    RegisterComponentType<Orvex::BindRenderQueueToWidget>(registry, "Orvex",
                                                          "BindRenderQueueToWidget");
    RegisterComponentType<Orvex::UIInvisibleWidget>(
        registry, "Orvex", "UIInvisibleWidget", Invisible(),
        [](const Orvex::UIInvisibleWidget& a, Orvex::UIInvisibleWidget& b) {
            b.CopyWidgetState(a);
        });
}
