#pragma once
// Tweens of one value reached through a getter and a setter: numbers, vectors, colours and
// rectangles (ValueTweener), and texts typed out letter by letter (TextTweener). The start
// value is read from the getter when the tween starts, after its delay.

#include <stdexcept>
#include <string>
#include <type_traits>

#include "platform/engine/Transform.h"
#include "platform/tween/Tween.h"
#include "platform/tween/ValueOps.h"

namespace tween {

// A tween of one value (as opposed to a sequence of tweens).
class Tweener : public Tween {
public:
    // Plays from the end value to the current one, jumping to the end value at once. Throws
    // std::logic_error for the kinds that cannot (texts, rotations, paths).
    virtual Tweener& From() { throw std::logic_error("this tween cannot play from its end value"); }

protected:
    using Tween::Tween;
};

// Reads and writes the value through a getter and a setter.
template <class T>
struct FunctionAccess {
    Getter<T> getter;
    Setter<T> setter;
    T Get() const { return getter ? getter() : T{}; }
    void Set(const T& v) const {
        if (setter) setter(v);
    }
    const void* WriteAddress() const { return nullptr; }
};

// Reads and writes one vector property of a transform directly, for the shortcuts: the most
// common tweens step without an indirect call.
struct TransformAccess {
    enum class Property : unsigned char { LocalPosition, Position, LocalScale };
    engine::Transform* transform = nullptr;
    Property property = Property::LocalPosition;
    engine::Vector3 Get() const {
        switch (property) {
            case Property::LocalPosition:
                return transform->LocalPosition();
            case Property::Position:
                return transform->Position();
            case Property::LocalScale:
                return transform->LocalScale();
        }
        return {};
    }
    // By value, and the world case out of line: a value whose address is never taken stays in
    // registers and is stored straight into the transform. Built on the stack instead, it came
    // back as one wide load over two narrow stores, which the processor cannot forward and
    // waits out on every step.
    void Set(engine::Vector3 v) const {
        switch (property) {
            case Property::LocalPosition:
                transform->SetLocalPosition(v);
                return;
            case Property::Position:
                SetWorldPosition(*transform, v);
                return;
            case Property::LocalScale:
                transform->SetLocalScale(v);
                return;
        }
    }
    [[gnu::noinline]] static void SetWorldPosition(engine::Transform& transform, engine::Vector3 v);
    // A world position is stored as a local one too.
    const void* WriteAddress() const {
        return property == Property::LocalScale ? &transform->LocalScale()
                                                : &transform->LocalPosition();
    }
};

template <class T, class Access>
class BasicValueTweener final : public Tweener {
public:
    using Ops = ValueOps<T>;
    using S = typename Ops::Scalar;

    BasicValueTweener(Access access, const T& end, float duration)
        : Tweener(duration), m_access(std::move(access)), m_end(end) {
        SetWriteAddress(m_access.WriteAddress());
        if constexpr (std::is_same_v<Access, TransformAccess>) MarkTransformTweener();
    }

    // Plays from `from` to the current value, which is read (and `from` written) at once. With
    // `relative`, `from` counts from the current value.
    BasicValueTweener& From(const T& from, bool relative = false) {
        T now = m_access.Get();
        T start = from;
        if (relative) {
            auto a = Ops::Split(now), b = Ops::Split(from);
            for (int i = 0; i < Ops::kSize; ++i) a[i] += b[i];
            start = Ops::Join(a);
        }
        m_end = now;
        SetRelative(false);
        SetStartValue(start);
        m_access.Set(start);
        return *this;
    }
    // Plays from the end value given to the constructor to the current value.
    BasicValueTweener& From() override { return From(m_end, IsRelative()); }
    // Starts from `start` instead of reading the current value.
    BasicValueTweener& SetStartValue(const T& start) {
        m_start = Ops::Split(start);
        m_hasStart = true;
        return *this;
    }
    const T& EndValue() const { return m_end; }
    T StartValue() const { return Ops::Join(m_start); }

protected:
    friend class Tween;  // renders transform tweens without the virtual call
    void Startup() override {
        if (!m_hasStart) m_start = Ops::Split(m_access.Get());
        auto end = Ops::Split(m_end);
        for (int i = 0; i < Ops::kSize; ++i)
            m_change[i] = IsRelative() ? end[i] : static_cast<S>(end[i] - m_start[i]);
    }

    void Render(double time, int cycle) override {
        S k = static_cast<S>(Evaluate(GetEase(), LinearProgress(time, cycle)));
        if (GetLoopType() == LoopType::Incremental) k += static_cast<S>(cycle);
        if constexpr (std::is_same_v<T, engine::Vector3>) {
            // The common case, kept in registers.
            engine::Vector3 v{m_start[0] + m_change[0] * k, m_start[1] + m_change[1] * k,
                              m_start[2] + m_change[2] * k};
            if (IsSnapping()) v = {std::round(v.x), std::round(v.y), std::round(v.z)};
            m_access.Set(v);
        } else {
            typename Ops::Parts v;
            for (int i = 0; i < Ops::kSize; ++i) v[i] = m_start[i] + m_change[i] * k;
            if (IsSnapping())
                for (int i = 0; i < Ops::kSize; ++i) v[i] = std::round(v[i]);
            m_access.Set(Ops::Join(v));
        }
    }

private:
    typename Ops::Parts m_start{};
    typename Ops::Parts m_change{};
    Access m_access;
    T m_end;
    bool m_hasStart = false;
};

template <class T>
using ValueTweener = BasicValueTweener<T, FunctionAccess<T>>;
using TransformTweener = BasicValueTweener<engine::Vector3, TransformAccess>;

// Types a text out: at progress p the first p of the end text's characters (UTF-8 code points)
// replace as many of the start text's. Writes only when the shown text changes; the buffer is
// kept, so a running text tween does not allocate once it has grown.
class TextTweener final : public Tweener {
public:
    TextTweener(Getter<std::string> getter, Setter<std::string> setter, std::string end,
                float duration);
    const std::string& EndValue() const { return m_end; }

protected:
    void Startup() override;
    void Render(double time, int cycle) override;

private:
    Getter<std::string> m_getter;
    Setter<std::string> m_setter;
    std::string m_start, m_end, m_shown;
    std::vector<std::size_t> m_startCuts, m_endCuts;  // byte offsets of each code point
    std::size_t m_lastCount = static_cast<std::size_t>(-1);
};

}  // namespace tween
