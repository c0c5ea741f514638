// The effects that run on their own clock: the waiting dots and the timed return to the pool.

#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/ui/Label.h"
#include "src/assets/GResources.h"
#include "src/core/Error.h"
#include "src/ui/Effects.h"

void AwaitEffect::Awake() {
    label = engine::Handle<ui::Label>(GetSceneObject().GetComponent<ui::Label>());
}

void AwaitEffect::OnEnable() {
    // A template may add the label after this component.
    if (!label) Awake();
    second = 0;
    realTime = static_cast<float>(engine::Time::realtimeSinceStartup());
    if (label) label->SetText(content);
}

void AwaitEffect::Update() {
    const auto now = static_cast<float>(engine::Time::realtimeSinceStartup());
    if (now - realTime < delay) return;
    realTime = now;
    second += 1;
    Show();
}

void AwaitEffect::Show() {
    if (interval <= 0) throw Orvex::Error("AwaitEffect needs a positive interval");
    if (!label) throw Orvex::Error("AwaitEffect needs a text label on its object");
    std::string text = content;
    text.append(static_cast<std::size_t>(second % interval), '.');
    label->SetText(std::move(text));
}

void ThisDestroy::Awake() {
    RegisterMethod("Destroy", [this] { Destroy(); });
}

void ThisDestroy::OnEnable() {
    Invoke("Destroy", time);
}

void ThisDestroy::Start() {
    path = "GUI/Effect/" + GetSceneObject().Name();
}

void ThisDestroy::Destroy() {
    Orvex::GResources::RecycleAsset(path, &GetSceneObject(), true, 0);
}
