#pragma once
// A tween made of other tweens and callbacks placed on one time line. A tween appended to a
// sequence leaves the running list and is played by the sequence only; its own delay and loops
// count inside its place (loops for ever count once). Callbacks placed at a time run when the
// sequence passes that time playing forwards. The sequence itself takes delays, loops (Restart;
// Yoyo plays it backwards on odd cycles; Incremental counts as Restart) and callbacks like any
// tween; its easing is not used.

#include <vector>

#include "platform/tween/Tween.h"

namespace tween {

class Sequence final : public Tween {
public:
    Sequence();

    // After everything so far.
    Sequence& Append(const TweenPtr& tween);
    // At the same time as the last appended or inserted item.
    Sequence& Join(const TweenPtr& tween);
    // At `time` seconds from the sequence's start.
    Sequence& Insert(float time, const TweenPtr& tween);
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(Callback callback);
    Sequence& InsertCallback(float time, Callback callback);

    std::size_t ItemCount() const { return m_items.size(); }

protected:
    void Render(double time, int cycle) override;
    void OnRestart() override;
    void ReleaseContent() override { m_items.clear(); }
    bool Holds(const Tween* tween) const override;

private:
    struct Item {
        double at = 0;
        TweenPtr tween;     // or
        Callback callback;  // a callback at `at`
    };
    void Place(double at, const TweenPtr& tween);
    void Grow(double end);

    std::vector<Item> m_items;
    double m_end = 0;        // where Append places the next item
    double m_lastAt = 0;     // where Join places the next item
    double m_rendered = -1;  // time last rendered, within the cycle
    int m_renderedCycle = -1;
};

using SequencePtr = std::shared_ptr<Sequence>;

}  // namespace tween
