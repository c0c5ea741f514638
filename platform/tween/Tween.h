#pragma once
// A tween: something that plays over time (one animated value, or a sequence of them) with a
// start delay, a duration, loops, an easing curve and callbacks. This base holds the timing and
// the bookkeeping every kind shares; subclasses say what a point in time looks like (Render).
//
// Life of a tween: it is made by the library (Tweens::To, the shortcuts, Tweens::Sequence) and
// handed to the running list of the current world's manager, which steps it once per frame.
// After its delay it starts (a value tween reads its start value then), plays its loops and
// completes: it writes its end value, calls OnStepComplete for the last loop, then OnComplete,
// and leaves the running list. Kill stops it where it stands and never calls OnComplete;
// Kill(true) (or Complete) jumps to the end value and calls OnComplete once. A tween whose
// target was destroyed ends silently at its next step. Once a tween has ended, its callbacks are
// released (script functions they hold are let go). Main thread only.

#include <cstdint>
#include <memory>

#include "platform/engine/Object.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Types.h"

namespace tween {

class TweenManager;
class Sequence;

class Tween {
public:
    virtual ~Tween();
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // --- Settings; each returns the tween for chaining. Changing them after the start is
    // allowed but takes effect from the next step.
    Tween& SetDelay(float seconds);
    // `loops` cycles (-1: for ever; 0 counts as 1) in mode `type`.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    Tween& SetEase(Ease ease);
    // The end value counts from the start value (end = start + value).
    Tween& SetRelative(bool relative = true);
    // Values are rounded to whole numbers as they are written.
    Tween& SetSnapping(bool snapping = true);
    // True: the tween runs on unscaled time, so pausing the game's time scale does not stop it.
    Tween& SetUpdate(bool independentOfTimeScale);
    // The identity by which Tweens::Kill and friends find the tween. With a life record (an
    // engine object's), the tween ends silently once that object is destroyed.
    Tween& SetTarget(const void* identity, std::shared_ptr<engine::ObjectLife> life = {});
    Tween& SetTarget(const engine::Object& object) { return SetTarget(&object, object.Life()); }
    Tween& OnComplete(Callback callback);
    // After every step, once the new value is written.
    Tween& OnUpdate(Callback callback);
    // At the end of every loop cycle (also the last).
    Tween& OnStepComplete(Callback callback);

    // --- Control.
    // Stops the tween. With `complete` it first jumps to the end value and calls OnComplete
    // (once, even if the tween was paused or still in its delay). A tween that has already ended
    // is left alone.
    void Kill(bool complete = false);
    void Complete() { Kill(true); }
    void Pause() { m_paused = true; }
    void Play() { m_paused = false; }
    // Back to the start value (for a started tween) and the delay, playing again.
    void Restart(bool includeDelay = true);

    // --- State.
    bool IsActive() const { return m_active; }
    bool IsPlaying() const { return m_active && !m_paused; }
    bool IsComplete() const { return m_complete; }
    bool IsStarted() const { return m_started; }
    float Delay() const { return m_delay; }
    float Duration() const { return m_duration; }
    int Loops() const { return m_loops; }
    LoopType GetLoopType() const { return m_loopType; }
    Ease GetEase() const { return m_ease; }
    int CompletedLoops() const { return m_completedLoops; }
    // Seconds played after the delay, over every loop.
    double Elapsed() const { return m_position; }
    const void* Target() const { return m_target; }
    bool IsRelative() const { return m_relative; }
    bool IsSnapping() const { return m_snapping; }
    bool IsIndependentUpdate() const { return m_independent; }

protected:
    explicit Tween(float duration) { SetDuration(duration); }

    // Called once, when the tween first gets past its delay (or is completed before that).
    virtual void Startup() {}
    // Writes the state at `time` seconds into cycle `cycle` (0-based; time in [0, duration]).
    virtual void Render(double time, int cycle) = 0;
    // Sequences reset their children when a new cycle starts.
    virtual void OnRestart() {}
    // Lets go of what the tween holds beyond its own callbacks, once it has ended.
    virtual void ReleaseContent() {}
    // True when `tween` is played by this one, at any depth (only sequences hold others).
    virtual bool Holds(const Tween* /*tween*/) const { return false; }
    void SetDuration(float duration) {
        m_duration = duration < 0 ? 0 : duration;
        m_inverseDuration = m_duration > 0 ? 1.0 / m_duration : 0;
    }
    // Progress within a cycle after the loop mode, before easing: Yoyo plays odd cycles
    // backwards.
    float LinearProgress(double time, int cycle) const {
        float p = m_duration > 0 ? static_cast<float>(time * m_inverseDuration) : 1.0f;
        if (m_loopType == LoopType::Yoyo && (cycle % 2) == 1) p = 1 - p;
        return p;
    }

    bool TargetAlive() const { return !m_life || m_life->alive; }
    // Where the tween writes as it plays (the transform's value a transform tween moves), so
    // that the step can fetch it ahead; null when unknown.
    void SetWriteAddress(const void* address) { m_writes = address; }
    void MarkTransformTweener() { m_movesTransform = true; }

private:
    friend class TweenManager;
    friend class Sequence;

    // One frame of `dt` seconds; false once the tween has ended (and should leave the list).
    [[gnu::always_inline]] inline bool Advance(double dt);
    // Moves to `position` (after the delay), rendering and firing the loop callbacks.
    [[gnu::always_inline]] inline void MoveTo(double position, bool fireCallbacks,
                                              bool forceEnd = false);
    // Places the tween at `time` seconds from its own start, delay included; used by sequences.
    void Seek(double time);
    // The length of the whole tween, delay included, with -1 loops counted once.
    double Span() const;
    void Finish(bool completed);
    void ReleaseCallbacks();
    void CallGuarded(Callback& callback);

    // What every step reads comes first, so that it shares the object's first cache lines.
    double m_position = 0;
    double m_delayLeft = 0;
    std::shared_ptr<engine::ObjectLife> m_life;
    // engine::ObjectLife::Ended() when m_life was last seen alive: while the count stays, the
    // step need not read the record (which lies apart from the tween, a cache miss each).
    std::uint64_t m_aliveAt = kNeverSeen;
    static constexpr std::uint64_t kNeverSeen = ~std::uint64_t{0};
    const void* m_writes = nullptr;
    long long m_bornFrame = -1;
    double m_inverseDuration = 0;
    float m_duration = 0;
    int m_loops = 1;
    int m_completedLoops = 0;
    int m_callDepth = 0;
    LoopType m_loopType = LoopType::Restart;
    Ease m_ease = Ease::OutQuad;
    bool m_active = true;
    bool m_paused = false;
    bool m_started = false;
    bool m_complete = false;
    bool m_inSequence = false;
    bool m_relative = false;
    bool m_snapping = false;
    bool m_independent = false;
    bool m_hasUpdateCallbacks = false;  // OnUpdate or OnStepComplete is set
    // A TransformTweener, the most common kind: the step renders it without a virtual call.
    bool m_movesTransform = false;

    float m_delay = 0;
    const void* m_target = nullptr;
    TweenManager* m_manager = nullptr;
    // The manager's list of this target's tweens.
    Tween* m_prevOfTarget = nullptr;
    Tween* m_nextOfTarget = nullptr;

    // Kept out of line: most running tweens have no callbacks, and a step should not have to
    // pull their storage into the cache.
    struct Callbacks {
        Callback onComplete, onUpdate, onStepComplete;
    };
    Callbacks& Calls();
    std::unique_ptr<Callbacks> m_calls;
};

using TweenPtr = std::shared_ptr<Tween>;

}  // namespace tween
