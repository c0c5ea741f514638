/*
 * Drives components that move or scale their own transform between two values, and registers them
 * with setters that take their fields by name. Enabling arms a start time; each Update waits for
 * it, advances a linear factor between 0 and 1 according to the style, eases it and hands the
 * result to the subclass's Apply. A finished Once run disables the component, and Play enables it
 * again from wherever the factor stands. Fields arrive as variants, and a wrong kind or an unknown
 * name throws std::invalid_argument.
 */
#include "platform/tween/TweenerComponents.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <variant>

#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/bundle/ComponentTypes.h"
#include "platform/tween/TweenerFields.h"

namespace tween {

// m_startAt is a moment on the clock chosen here, so ignoreTimeScale has to be set before the
// delay is armed for the two to be comparable.
double TweenerBase::Now() const {
    return ignoreTimeScale ? engine::Time::unscaledTime() : engine::Time::time();
}

// Arms the delay but leaves m_factor alone, so a re-enabled tweener resumes where it stopped.
void TweenerBase::OnEnable() {
    m_startAt = Now() + delay;
    m_waiting = true;
}

// Sets only the direction: reversing midway runs back from the current point. After a finished
// forward run the factor is still 1, so playing forward again from the start needs
// ResetToBeginning first.
void TweenerBase::Play(bool forward) {
    m_direction = forward ? 1.0f : -1.0f;
    if (!Enabled()) SetEnabled(true);
}

// The beginning depends on the direction: 0 forwards, 1 backwards. The value is written at once,
// so the object already shows it during the delay. This does not enable the component.
void TweenerBase::ResetToBeginning() {
    m_factor = m_direction > 0 ? 0.0f : 1.0f;
    m_startAt = Now() + delay;
    m_waiting = true;
    Sample(m_factor);
}

// Shows a point without moving m_factor, so the next Update carries on from its own progress. The
// clamp applies before easing, not to the eased result.
void TweenerBase::Sample(float at) {
    Apply(Evaluate(ease, at < 0 ? 0 : (at > 1 ? 1 : at)));
}

void TweenerBase::Update() {
    double step = ignoreTimeScale ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime();
    if (m_waiting) {
        const double now = Now();
        // The tolerance keeps rounding from costing an extra frame. With the start due at 10.5, a
        // frame at 10.52 with a step of 0.033 plays only 0.02 seconds.
        if (now < m_startAt - 1e-9) return;
        // The first frame after the delay counts only the time past it.
        step = std::min(step, now - m_startAt);
        m_waiting = false;
    }
    // A duration of zero or less covers the whole range in one step.
    const float delta = duration > 0 ? static_cast<float>(step / duration) : 1.0f;
    m_factor += delta * m_direction;
    bool finished = false;
    switch (style) {
        case Style::Once:
            if (m_factor >= 1) {
                m_factor = 1;
                // Only the end lying in the direction of travel finishes the run. A forward run
                // whose first step is 0 seconds lands in the branch below with factor 0 and must
                // not count as finished.
                finished = m_direction > 0;
            } else if (m_factor <= 0) {
                m_factor = 0;
                finished = m_direction < 0;
            }
            break;
        case Style::Loop:
            // Wraps both ways: 1.05 becomes 0.05, and -0.05 becomes 0.95 when playing backwards.
            m_factor -= std::floor(m_factor);
            break;
        case Style::PingPong:
            // Turning at either end; the direction carries on from there.
            if (m_factor > 1) {
                // The overshoot is reflected: 1.1 becomes 0.9, now heading down. Like Loop, this
                // style never sets finished, so onFinished is not called.
                m_factor = 2 - m_factor;
                m_direction = -m_direction;
            } else if (m_factor < 0) {
                m_factor = -m_factor;
                m_direction = -m_direction;
            }
            break;
    }
    Apply(Evaluate(ease, m_factor));
    if (finished) {
        // Comes after the final Apply, so callbacks see the end value, and before the callbacks,
        // so that one calling Play can start a new run without it being switched off again.
        SetEnabled(false);
        // A callback may add or clear callbacks: run over a copy.
        std::vector<std::function<void()>> callbacks = onFinished;
        for (auto& cb : callbacks)
            if (cb) cb();
    }
}

// Copies settings only; progress, direction, the armed delay and onFinished stay as they are in
// the receiver.
void TweenerBase::CopyTweenerState(const TweenerBase& other) {
    style = other.style;
    ease = other.ease;
    duration = other.duration;
    delay = other.delay;
    ignoreTimeScale = other.ignoreTimeScale;
}

void PositionTweener::Apply(float value) {
    const engine::Vector3 p = from + (to - from) * value;
    if (worldSpace)
        GetTransform().SetPosition(p);
    else
        GetTransform().SetLocalPosition(p);
}

void PositionTweener::CopyFrom(const PositionTweener& other) {
    CopyTweenerState(other);
    from = other.from;
    to = other.to;
    worldSpace = other.worldSpace;
}

void ScaleTweener::Apply(float value) {
    GetTransform().SetLocalScale(from + (to - from) * value);
}

void ScaleTweener::CopyFrom(const ScaleTweener& other) {
    CopyTweenerState(other);
    from = other.from;
    to = other.to;
}

namespace {

using engine::TemplateValue;

[[noreturn]] void Wrong(const char* type, std::string_view field, const char* wanted) {
    throw std::invalid_argument(std::string(type) + "." + std::string(field) + " must be " +
                                wanted);
}

// Accepts integers as well as doubles, so a template may write 1 for 1.0; both narrow to float.
float Number(const char* type, std::string_view field, const TemplateValue& v) {
    if (auto* i = std::get_if<std::int64_t>(&v)) return static_cast<float>(*i);
    if (auto* d = std::get_if<double>(&v)) return static_cast<float>(*d);
    Wrong(type, field, "a number");
}

engine::Vector3 Vector(const char* type, std::string_view field, const TemplateValue& v) {
    auto* vec = std::get_if<engine::TemplateVector>(&v);
    if (!vec || vec->size != 3) Wrong(type, field, "a vector of three numbers");
    return {static_cast<float>(vec->v[0]), static_cast<float>(vec->v[1]),
            static_cast<float>(vec->v[2])};
}

bool Flag(const char* type, std::string_view field, const TemplateValue& v) {
    auto* b = std::get_if<bool>(&v);
    if (!b) Wrong(type, field, "true or false");
    return *b;
}

// The fields every tweener takes; false when `field` is not one of them.
bool BaseField(TweenerBase& t, const char* type, std::string_view field, const TemplateValue& v) {
    if (field == "duration") {
        t.duration = Number(type, field, v);
    } else if (field == "delay") {
        t.delay = Number(type, field, v);
    } else if (field == "ignoreTimeScale") {
        t.ignoreTimeScale = Flag(type, field, v);
    } else if (field == "style") {
        if (auto* s = std::get_if<std::string>(&v)) {
            if (*s == "Once")
                t.style = TweenerBase::Style::Once;
            else if (*s == "Loop")
                t.style = TweenerBase::Style::Loop;
            else if (*s == "PingPong")
                t.style = TweenerBase::Style::PingPong;
            else
                Wrong(type, field, "Once, Loop or PingPong");
        } else if (auto* i = std::get_if<std::int64_t>(&v); i && *i >= 0 && *i <= 2) {
            // The cast relies on the numeric order of Style's enumerators, so reordering them
            // changes what stored numbers mean.
            t.style = static_cast<TweenerBase::Style>(*i);
        } else {
            Wrong(type, field, "a style");
        }
    } else if (field == "ease") {
        if (auto* s = std::get_if<std::string>(&v)) {
            auto e = EaseFromName(*s);
            if (!e) Wrong(type, field, "an easing name such as \"OutQuad\"");
            t.ease = *e;
        } else if (auto* i = std::get_if<std::int64_t>(&v); i && *i >= 0 && *i < kEaseCount) {
            t.ease = static_cast<Ease>(*i);
        } else {
            Wrong(type, field, "an easing name or number");
        }
    } else {
        // Not an error yet: the caller tries its own fields next and calls Unknown if none match.
        return false;
    }
    return true;
}

[[noreturn]] void Unknown(const char* type, std::string_view field) {
    throw std::invalid_argument(std::string(type) + " has no field " + std::string(field));
}

}  // namespace

void RegisterComponentTypes(engine::ComponentTypeRegistry& registry) {
    engine::RegisterComponentType<PositionTweener>(
        registry, "UI", "PositionTweener",
        [](PositionTweener& t, std::string_view field, const TemplateValue& v) {
            const char* type = "UI.PositionTweener";
            if (BaseField(t, type, field, v)) return;
            if (field == "from")
                t.from = Vector(type, field, v);
            else if (field == "to")
                t.to = Vector(type, field, v);
            else if (field == "worldSpace")
                t.worldSpace = Flag(type, field, v);
            else
                Unknown(type, field);
        },
        [](const PositionTweener& from, PositionTweener& to) { to.CopyFrom(from); });
    engine::RegisterComponentType<ScaleTweener>(
        registry, "UI", "ScaleTweener",
        [](ScaleTweener& t, std::string_view field, const TemplateValue& v) {
            const char* type = "UI.ScaleTweener";
            if (BaseField(t, type, field, v)) return;
            if (field == "from")
                t.from = Vector(type, field, v);
            else if (field == "to")
                t.to = Vector(type, field, v);
            else
                Unknown(type, field);
        },
        [](const ScaleTweener& from, ScaleTweener& to) { to.CopyFrom(from); });
}

// Gives tweener kinds defined elsewhere the same field parsing and error messages as the two
// registered above.
bool ReadTweenerField(TweenerBase& t, const char* type, std::string_view field,
                      const TemplateValue& v) {
    return BaseField(t, type, field, v);
}

float ReadTweenerNumber(const char* type, std::string_view field, const TemplateValue& v) {
    return Number(type, field, v);
}

void NoTweenerField(const char* type, std::string_view field) {
    Unknown(type, field);
}

}  // namespace tween
