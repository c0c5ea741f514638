/*
 * Shows launch progress by passing a text to a label and a fraction to a slider. Awake looks both
 * widgets up, and OnEnable and the accessors look again while a handle is empty, so a setter that
 * finds no widget does nothing.
 */
#include "src/launch/LaunchPanel.h"

#include "platform/engine/SceneObject.h"
#include "platform/engine/bundle/ComponentTypes.h"
#include "src/launch/ThreadManager.h"
#include "src/ui/UIUtil.h"

void LaunchPanel::Awake() {
    old_slider_value = 0;
    FindWidgets();
}

void LaunchPanel::OnEnable() {
    if (!m_slider || !m_des) FindWidgets();
}

void LaunchPanel::OnDestroy() {
    m_slider = {};
    m_des = {};
}

void LaunchPanel::FindWidgets() {
    auto* s = dynamic_cast<ui::Slider*>(Orvex::UIUtil::GetComponent(this, "UI.Slider", "slider"));
    auto* d = dynamic_cast<ui::Label*>(Orvex::UIUtil::GetComponent(this, "UI.Label", "des"));
    // A component of another type has been cast to null, which leaves its handle empty.
    m_slider = engine::Handle<ui::Slider>(s);
    m_des = engine::Handle<ui::Label>(d);
}

ui::Slider* LaunchPanel::slider() {
    if (!m_slider) FindWidgets();
    return m_slider.Get();
}

ui::Label* LaunchPanel::des() {
    if (!m_des) FindWidgets();
    return m_des.Get();
}

void LaunchPanel::SetDes(const std::string& message) {
    if (ui::Label* label = des()) label->SetText(message);
}

void LaunchPanel::SetSlider(float sche) {
    ui::Slider* bar = slider();
    if (!bar) return;
    engine::SceneObject& barObject = bar->GetSceneObject();
    if (!barObject.ActiveSelf()) barObject.SetActive(true);
    // After 0.6, a 0.5 is dropped, but 0.1 is accepted and becomes the value later ones are
    // compared with, so a restarted run can bring the bar back.
    if (sche > 0.2f && sche < old_slider_value) return;
    old_slider_value = sche;
    bar->SetValue(sche);
    if (!barObject.ActiveSelf()) barObject.SetActive(true);
}

void LaunchPanel::RegisterComponentType(engine::ComponentTypeRegistry& registry) {
    engine::RegisterComponentType<LaunchPanel>(registry, "Orvex", "LaunchPanel");
    // Not the launch panel's, but launch's one other component a script may add.
    engine::RegisterComponentType<Orvex::ThreadManager>(registry, "Orvex", "ThreadManager");
}
