#pragma once
// The tween effects: small behaviour components that give the game's UI its motion. Each sits on
// a UI template (its fields are template settings, registered by RegisterEffectComponentTypes)
// and drives its own transform through the tweening library; most are started by the UIUtil
// launchers, ButtonScaleEffect after every click, and AwaitEffect, WindowScaleEffect and
// ThisDestroy run on their own. An `action` is a callback (a script function, wrapped) called
// with no arguments when the effect's main tween completes and released after that one call;
// a killed tween never calls it. A `path` is the pool key under which the effect's object goes
// back to the asset loader (GResources::RecycleAsset, pooling on, no release wait). Effects
// have no namespace. Main thread only.

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"
#include "platform/engine/Transform.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Types.h"

namespace ui {
class Label;
}

using EffectAction = std::function<void()>;

// A label that shows `content` followed by a growing row of dots, one more every `delay`
// seconds of real time, cycling through `interval` counts (0 to interval - 1 dots).
class AwaitEffect : public engine::Behaviour {
public:
    engine::Handle<ui::Label> label;
    std::string content;
    float delay = 0;
    float realTime = 0;
    int second = 0;
    int interval = 4;
    const char* TypeName() const override { return "AwaitEffect"; }

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    void Show();
};

// The press pulse: scale from `start` to `end` and back (two loops, Yoyo).
class ButtonScaleEffect : public engine::Behaviour {
public:
    engine::Vector3 start{1, 1, 1};
    engine::Vector3 end{1.2f, 1.2f, 1.2f};
    tween::Ease ease = tween::Ease::OutQuad;
    float duration = 0.08f;
    void PlayTween();
    const char* TypeName() const override { return "ButtonScaleEffect"; }
};

// Items flying to a target: every child in `childs` moves in world space to the target at `speed`
// world units per second (one by default; the UI's world unit is one virtual pixel, so a screen
// sets a speed of its own scale) and hides on arrival; the effect's object is recycled when all are
// hidden. `childs` is given as paths below the effect's own object (so that copies of a template
// find their own children); `vectors` are the children's local positions when the effect took
// them (before its first frame, or at the first PlayTween if that comes first).
class DropEffect : public engine::Behaviour {
public:
    tween::Ease ease = tween::Ease::Linear;
    float speed = 1;
    std::vector<std::string> childPaths;
    std::vector<engine::Handle<engine::Transform>> childs;
    std::vector<engine::Vector3> vectors;

    // Takes the children (and their current local positions) directly.
    void SetChilds(const std::vector<engine::Transform*>& transforms);
    void PlayTween(engine::Transform& target, const std::string& path);
    // True when none of `childs` is active.
    bool GetChildActive() const;
    const char* TypeName() const override { return "DropEffect"; }

protected:
    void Start() override { Resolve(); }

private:
    void Resolve();
    bool m_resolved = false;
};

// A damage number: the label `hp` shows the value, the object pops up from nothing, waits and
// shrinks away, and is recycled. `hpPath` names the label's object below the effect's own
// (empty: the own object).
class HpWord : public engine::Behaviour {
public:
    engine::Handle<ui::Label> hp;
    std::string hpPath;
    float duration1 = 0, duration2 = 0, duration3 = 0;
    tween::Ease ease = tween::Ease::Linear;
    void PlayTween(const std::string& value, const std::string& path);
    const char* TypeName() const override { return "HpWord"; }
};

// Banners that show, move or grow, and hide `stay` seconds after the start. PowerEffect tweens
// the local scale, WarnEffect the local position.
class BannerEffect : public engine::Behaviour {
public:
    engine::Vector3 start{0, 0, 0};
    engine::Vector3 end{0, 0, 0};
    float duration = 0;
    tween::Ease ease = tween::Ease::OutQuad;
    float stay = 0;
    void PlayTween();

protected:
    explicit BannerEffect(bool scale) : m_scale(scale) {}

private:
    bool m_scale;
};

class PowerEffect : public BannerEffect {
public:
    PowerEffect() : BannerEffect(true) {}
    const char* TypeName() const override { return "PowerEffect"; }
};

class WarnEffect : public BannerEffect {
public:
    WarnEffect() : BannerEffect(false) {}
    const char* TypeName() const override { return "WarnEffect"; }
};

// A resource number rising to a height.
class ResEffect : public engine::Behaviour {
public:
    tween::Ease ease = tween::Ease::OutQuad;
    engine::Vector3 endPos{0, 0, 0};
    float delay = 0;  // kept for templates; not read
    void PlayTween(EffectAction action, float end, float duration);
    const char* TypeName() const override { return "ResEffect"; }
};

// Panels sliding in and out sideways; callers set `move_dir` and `visiable` first.
class SwitchPanelEffect : public engine::Behaviour {
public:
    engine::Vector3 startPos{0, 0, 0};
    engine::Vector3 endPos{0, 0, 0};
    float end_x = 720;
    int move_dir = 1;
    bool visiable = false;
    float strength = 0.2f;
    tween::Ease ease = tween::Ease::Linear;
    void PlayTween(EffectAction action = {});
    const char* TypeName() const override { return "SwitchPanelEffect"; }
};

// A spinning wheel: turns back by `offset` degrees about z, the short way.
class TurnTableEffect : public engine::Behaviour {
public:
    tween::Ease ease = tween::Ease::OutQuad;
    void PlayTween(EffectAction action, float offset, float duration);
    const char* TypeName() const override { return "TurnTableEffect"; }
};

// Looping position and scale animations from `start` to `end`.
class LoopingEffect : public engine::Behaviour {
public:
    engine::Vector3 start{0, 0, 0};
    engine::Vector3 end{0, 0, 0};
    tween::Ease ease = tween::Ease::Linear;
    int loop = 0;
    tween::LoopType type = tween::LoopType::Yoyo;
    float duration = 0;
    float delay = 0;
    // Sets the property to `start` and tweens it to `end`; running tweens are not killed.
    void PlayTween();
    // Sets the property to `start`; running tweens are not stopped.
    void EndTween();

protected:
    explicit LoopingEffect(bool scale) : m_scale(scale) {}

private:
    bool m_scale;
};

class TweenPositionEffect : public LoopingEffect {
public:
    TweenPositionEffect() : LoopingEffect(false) {}
    const char* TypeName() const override { return "TweenPositionEffect"; }
};

class TweenScaleEffect : public LoopingEffect {
public:
    TweenScaleEffect() : LoopingEffect(true) {}
    const char* TypeName() const override { return "TweenScaleEffect"; }
};

// The window pop-in, played before the component's first frame.
class WindowScaleEffect : public engine::Behaviour {
public:
    engine::Vector3 end{1, 1, 1};
    engine::Vector3 center{1.2f, 1.2f, 1.2f};
    tween::Ease ease = tween::Ease::OutQuad;
    float duration1 = 0.16f;
    float duration2 = 0.04f;
    void PlayTween();
    const char* TypeName() const override { return "WindowScaleEffect"; }

protected:
    void Start() override { PlayTween(); }
};

// Returns a one-shot effect object to its pool `time` seconds after each enabling.
class ThisDestroy : public engine::Behaviour {
public:
    float time = 1;
    std::string path;
    void Destroy();
    const char* TypeName() const override { return "ThisDestroy"; }

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
};
