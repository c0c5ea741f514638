#pragma once
// The running tweens of one world, stepped once per frame, and the per-target operations.
//
// Design note: running tweens sit in one vector, stepped in the order they were made; ended ones
// are dropped in a single compaction pass at the end of each Update, so a step allocates
// nothing. Each target's tweens are also threaded on an intrusive list reached through a hash of
// target identities, so that killing, completing or counting one target's tweens walks only
// that target's tweens. Tweens made during an Update (by a callback) wait for the next one, and
// tweens made in the frame being updated (before the driver ran) also wait a frame: a tween
// counts its time from the frame it was made in. Main thread only.

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/tween/Tween.h"

namespace tween {

class TweenManager {
public:
    TweenManager() = default;
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // The manager of the current world, made on first use together with the hidden scene
    // object whose behaviour steps it every frame. Throws std::logic_error without a world.
    static TweenManager& Current();

    // Takes a new tween into the running list (shared: the caller may keep a handle). `frame`
    // is the frame it was made in, -1 when there is no world.
    void Add(TweenPtr tween, long long frame = -1);

    // Steps every running tween: scaled `dt`, or `unscaledDt` for tweens independent of the time
    // scale. `frame` identifies the frame so that tweens made in it wait for the next one. An
    // exception from a tween's step (its setter, getter or a callback) kills that tween (without
    // its completion) and leaves this call; the rest are stepped at the next call.
    void Update(double dt, double unscaledDt, long long frame = -1);

    // Per-target operations; each returns the number of tweens it affected and costs in
    // proportion to that target's tweens. Kill with `complete` jumps each to its end and calls
    // its completion once.
    int Kill(const void* target, bool complete = false);
    int Complete(const void* target) { return Kill(target, true); }
    int Pause(const void* target);
    int Play(const void* target);
    int Restart(const void* target);
    // Running (active and not paused) tweens of `target`.
    int PlayingCount(const void* target) const;
    // Active tweens of `target`, paused ones included.
    int ActiveCount(const void* target) const;
    bool IsTweening(const void* target) const { return PlayingCount(target) > 0; }

    int KillAll(bool complete = false);
    // Running (active and not paused) tweens of every target.
    int TotalPlaying() const;
    std::size_t Size() const { return m_running.size(); }

private:
    friend class Tween;
    friend class Sequence;
    void Link(Tween& tween);
    void Unlink(Tween& tween);
    void Compact();
    // The target's tweens at the time of the call, so that callbacks may change the list.
    std::vector<Tween*>& Collect(const void* target);
    template <class F>
    int ForTarget(const void* target, F&& f);

    std::vector<TweenPtr> m_running;
    std::unordered_map<const void*, Tween*> m_byTarget;
    std::vector<Tween*> m_scratch;
    bool m_updating = false;
    bool m_dirty = false;  // some tween in m_running ended or joined a sequence
};

}  // namespace tween
