#include "platform/tween/Tween.h"

#include <cmath>
#include <limits>

#include "platform/tween/TweenManager.h"
#include "platform/tween/Tweener.h"

namespace tween {

inline void Tween::MoveTo(double position, bool fireCallbacks, bool forceEnd) {
    const bool forever = m_loops < 0;
    bool ends = forceEnd;
    int cycle = 0;
    double time = position;
    if (!ends) {
        if (m_duration <= 0) {
            // A zero-length tween plays once, even when asked to loop for ever.
            ends = true;
        } else {
            cycle = static_cast<int>(position * m_inverseDuration);
            time = position - static_cast<double>(cycle) * m_duration;
            // The product with the inverse may land a hair on the wrong side of a cycle's end.
            if (time < 0) {
                --cycle;
                time += m_duration;
            } else if (time >= m_duration) {
                ++cycle;
                time -= m_duration;
            }
            ends = !forever && position >= static_cast<double>(m_duration) * m_loops - 1e-9;
        }
    }
    if (ends) {
        cycle = forever ? 0 : m_loops - 1;
        time = m_duration;
        position = static_cast<double>(m_duration) * (forever ? 1 : m_loops);
    }
    const int before = m_completedLoops;
    const int after = ends ? (forever ? before + 1 : m_loops) : cycle;
    m_position = position;
    m_completedLoops = after;
    if (m_movesTransform)
        static_cast<TransformTweener*>(this)->TransformTweener::Render(time, cycle);
    else
        Render(time, cycle);
    if (!fireCallbacks) return;
    if (m_hasUpdateCallbacks) {
        CallGuarded(m_calls->onUpdate);
        for (int i = before; i < after && m_active && m_calls; ++i)
            CallGuarded(m_calls->onStepComplete);
    }
    if (ends && m_active) {
        // Ended before the completion runs, so that a completion that starts a new tween on the
        // same target, or kills the target's tweens, does not see this one as running.
        Callback onComplete = m_calls ? std::move(m_calls->onComplete) : Callback{};
        Finish(true);
        if (onComplete) {
            ++m_callDepth;
            try {
                onComplete();
            } catch (...) {
                --m_callDepth;
                ReleaseCallbacks();
                throw;
            }
            --m_callDepth;
            ReleaseCallbacks();
        }
    }
}

inline bool Tween::Advance(double dt) {
    if (!m_active) return false;
    if (m_life) {
        const std::uint64_t ended = engine::ObjectLife::Ended();
        if (m_aliveAt != ended) {
            if (!m_life->alive) {
                Finish(false);
                return false;
            }
            m_aliveAt = ended;
        }
    }
    if (m_paused) return true;
    if (m_delayLeft > 0) {
        m_delayLeft -= dt;
        if (m_delayLeft > 0) return true;
        dt = -m_delayLeft;
        m_delayLeft = 0;
    }
    if (!m_started) {
        m_started = true;
        Startup();
    }
    MoveTo(m_position + dt, true);
    return m_active;
}

Tween::~Tween() {
    if (m_manager) m_manager->Unlink(*this);
}

Tween& Tween::SetDelay(float seconds) {
    if (!m_started) m_delayLeft += (seconds < 0 ? 0 : seconds) - m_delay;
    m_delay = seconds < 0 ? 0 : seconds;
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    m_loops = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
    m_loopType = type;
    return *this;
}

Tween& Tween::SetEase(Ease ease) {
    m_ease = ease;
    return *this;
}

Tween& Tween::SetRelative(bool relative) {
    m_relative = relative;
    return *this;
}

Tween& Tween::SetSnapping(bool snapping) {
    m_snapping = snapping;
    return *this;
}

Tween& Tween::SetUpdate(bool independentOfTimeScale) {
    m_independent = independentOfTimeScale;
    return *this;
}

Tween& Tween::SetTarget(const void* identity, std::shared_ptr<engine::ObjectLife> life) {
    if (m_manager) m_manager->Unlink(*this);
    m_target = identity;
    m_life = std::move(life);
    m_aliveAt = kNeverSeen;
    if (m_manager && m_active && !m_inSequence) m_manager->Link(*this);
    return *this;
}

Tween::Callbacks& Tween::Calls() {
    if (!m_calls) m_calls = std::make_unique<Callbacks>();
    return *m_calls;
}

Tween& Tween::OnComplete(Callback callback) {
    Calls().onComplete = std::move(callback);
    return *this;
}

Tween& Tween::OnUpdate(Callback callback) {
    Calls().onUpdate = std::move(callback);
    m_hasUpdateCallbacks = m_calls->onUpdate || m_calls->onStepComplete;
    return *this;
}

Tween& Tween::OnStepComplete(Callback callback) {
    Calls().onStepComplete = std::move(callback);
    m_hasUpdateCallbacks = m_calls->onUpdate || m_calls->onStepComplete;
    return *this;
}

double Tween::Span() const {
    return m_delay + static_cast<double>(m_duration) * (m_loops < 0 ? 1 : m_loops);
}

void Tween::CallGuarded(Callback& callback) {
    if (!callback) return;
    ++m_callDepth;
    try {
        callback();
    } catch (...) {
        if (--m_callDepth == 0 && !m_active) ReleaseCallbacks();
        throw;
    }
    if (--m_callDepth == 0 && !m_active) ReleaseCallbacks();
}

void Tween::ReleaseCallbacks() {
    // A callback may be the one running (a completion that kills its own tween): the release
    // waits until it has returned.
    if (m_callDepth > 0) return;
    m_calls.reset();
    m_hasUpdateCallbacks = false;
    ReleaseContent();
}

void Tween::Finish(bool completed) {
    if (!m_active) return;
    m_active = false;
    m_complete = completed;
    if (m_manager) {
        m_manager->Unlink(*this);
        m_manager->m_dirty = true;
    }
    ReleaseCallbacks();
}

void Tween::Seek(double time) {
    // Before its delay a child shows its start value only once it has started.
    double position = time - m_delay;
    if (position < 0) {
        if (!m_started) return;
        position = 0;
    }
    if (!m_started) {
        m_started = true;
        Startup();
    }
    const bool forever = m_loops < 0;
    const double full = static_cast<double>(m_duration) * (forever ? 1 : m_loops);
    if (position > full) position = full;
    const bool ends = position >= full - 1e-9;
    int cycle = 0;
    double local = position;
    if (ends) {
        cycle = forever ? 0 : m_loops - 1;
        local = m_duration;
    } else if (m_duration > 0) {
        cycle = static_cast<int>(std::floor(position / m_duration));
        local = position - static_cast<double>(cycle) * m_duration;
    }
    m_position = position;
    Render(local, cycle);
    if (ends && !m_complete) {
        m_complete = true;
        if (m_calls) CallGuarded(m_calls->onComplete);
    } else if (!ends) {
        m_complete = false;
    }
}

void Tween::Kill(bool complete) {
    if (!m_active) return;
    if (complete && TargetAlive()) {
        if (!m_started) {
            m_started = true;
            m_delayLeft = 0;
            Startup();
        }
        MoveTo(m_position, true, true);
        return;
    }
    Finish(false);
}

void Tween::Restart(bool includeDelay) {
    if (!m_active) return;
    m_paused = false;
    m_completedLoops = 0;
    m_position = 0;
    m_delayLeft = includeDelay ? m_delay : 0;
    if (m_started) {
        OnRestart();
        Render(0, 0);
    }
}

// The frame's step lives beside Advance and MoveTo so that the compiler can inline them into
// the loop over the running tweens.
void TweenManager::Update(double dt, double unscaledDt, long long frame) {
    m_updating = true;
    const std::size_t n = m_running.size();
    std::size_t i = 0;
    try {
        for (; i < n; ++i) {
            // The tweens live apart on the heap: ask for the ones a few steps ahead early, so
            // that their loads overlap with this one's work.
            if (i + 8 < n) {
                const char* ahead = reinterpret_cast<const char*>(m_running[i + 8].get());
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + 64);
                __builtin_prefetch(ahead + 128);
            }
            if (i + 4 < n) {
                const Tween& next = *m_running[i + 4];
                if (next.m_writes) {
                    __builtin_prefetch(next.m_writes, 1);
                } else if (const char* target = static_cast<const char*>(next.m_target)) {
                    // Most tweens write into their target object: its first lines hold the
                    // state of small engine objects.
                    __builtin_prefetch(target, 1);
                    __builtin_prefetch(target + 64, 1);
                    __builtin_prefetch(target + 128, 1);
                }
            }
            Tween& t = *m_running[i];
            if (t.m_inSequence || !t.m_active) continue;
            if (frame >= 0 && t.m_bornFrame == frame) continue;
            t.Advance(t.m_independent ? unscaledDt : dt);
        }
    } catch (...) {
        // A setter, getter or callback threw: that tween would throw again every frame, so it
        // is killed (the error is logged once, by whoever runs this step). The tweens after it
        // get their step next frame; the ended ones are dropped now.
        if (i < m_running.size()) m_running[i]->Finish(false);
        m_updating = false;
        Compact();
        throw;
    }
    m_updating = false;
    Compact();
}

void TweenManager::Compact() {
    // Only when a tween ended or joined a sequence since the last pass: a frame in which every
    // tween runs on does not walk the list a second time.
    if (!m_dirty) return;
    m_dirty = false;
    std::size_t out = 0;
    for (std::size_t k = 0; k < m_running.size(); ++k) {
        Tween& t = *m_running[k];
        if (!t.m_active || t.m_inSequence) {
            t.m_manager = nullptr;  // ended, or a sequence plays it now
            continue;
        }
        if (out != k) m_running[out] = std::move(m_running[k]);
        ++out;
    }
    m_running.resize(out);
}

}  // namespace tween
