#include "platform/tween/Sequence.h"

#include <algorithm>
#include <stdexcept>

#include "platform/tween/TweenManager.h"

namespace tween {

Sequence::Sequence() : Tween(0) {
    SetEase(Ease::Linear);
}

void Sequence::Grow(double end) {
    if (end > Duration()) SetDuration(static_cast<float>(end));
}

void Sequence::Place(double at, const TweenPtr& tween) {
    if (!tween) throw std::invalid_argument("a sequence takes a tween, not nil");
    if (tween.get() == this) throw std::invalid_argument("a sequence cannot contain itself");
    // A cycle through other sequences would make rendering recurse without end.
    if (tween->Holds(this))
        throw std::invalid_argument(
            "a sequence cannot contain a sequence that already contains it");
    if (tween->m_inSequence) throw std::invalid_argument("the tween is already in a sequence");
    if (IsStarted()) throw std::logic_error("a sequence cannot change once it has started");
    // The sequence plays it from now on: out of the running list and the target index.
    tween->m_inSequence = true;
    if (tween->m_manager) {
        tween->m_manager->Unlink(*tween);
        tween->m_manager->m_dirty = true;
    }
    m_items.push_back(Item{at, tween, {}});
    m_lastAt = at;
    Grow(at + tween->Span());
}

bool Sequence::Holds(const Tween* tween) const {
    // Each tween sits in at most one sequence, so this walks a tree: no tween is seen twice.
    for (const Item& item : m_items)
        if (item.tween && (item.tween.get() == tween || item.tween->Holds(tween))) return true;
    return false;
}

Sequence& Sequence::Append(const TweenPtr& tween) {
    const double at = m_end;
    Place(at, tween);
    m_end = at + tween->Span();
    return *this;
}

// After appending 2 s and 1 s tweens, joining a 3 s one places it at 2 and moves m_end from 3 to
// 5.
Sequence& Sequence::Join(const TweenPtr& tween) {
    Place(m_lastAt, tween);
    m_end = std::max(m_end, m_lastAt + tween->Span());
    return *this;
}

Sequence& Sequence::Insert(float time, const TweenPtr& tween) {
    const double at = time < 0 ? 0 : time;
    Place(at, tween);
    m_end = std::max(m_end, at + tween->Span());
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    m_end += seconds < 0 ? 0 : seconds;
    Grow(m_end);
    return *this;
}

Sequence& Sequence::AppendCallback(Callback callback) {
    return InsertCallback(static_cast<float>(m_end), std::move(callback));
}

// Moves neither cursor, but a time past the end lengthens the sequence.
Sequence& Sequence::InsertCallback(float time, Callback callback) {
    const double at = time < 0 ? 0 : time;
    m_items.push_back(Item{at, nullptr, std::move(callback)});
    Grow(at);
    return *this;
}

void Sequence::OnRestart() {
    m_rendered = -1;
    m_renderedCycle = -1;
}

void Sequence::Render(double time, int cycle) {
    const bool backwards = GetLoopType() == LoopType::Yoyo && (cycle % 2) == 1;
    const double t = backwards ? Duration() - time : time;
    const bool newCycle = cycle != m_renderedCycle;
    // Starting from -1 lets a callback at time 0 run in each new forward cycle.
    const double previous = newCycle ? -1 : m_rendered;
    // Stored before the callbacks run, so one that throws is not repeated by the next step of the
    // same cycle.
    m_rendered = t;
    m_renderedCycle = cycle;
    // Held while the items are walked: a child's callback that kills this sequence must not
    // free them under the loop.
    ++m_callDepth;
    struct Release {
        Sequence& s;
        ~Release() {
            if (--s.m_callDepth == 0 && !s.IsActive()) s.ReleaseCallbacks();
        }
    } release{*this};
    // Later items are rendered last, so where two touch the same value the later one wins.
    for (Item& item : m_items) {
        if (item.tween) {
            Tween& child = *item.tween;
            if (!child.TargetAlive()) continue;
            // The time is negative before the child's place; Seek then leaves an unstarted child
            // alone and holds a started one at its start.
            child.Seek(t - item.at);
        } else if (item.callback && !backwards && previous < item.at && item.at <= t) {
            CallGuarded(item.callback);
        }
        if (!IsActive()) return;
    }
}

}  // namespace tween
