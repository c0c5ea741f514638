#pragma once
// The launch panel's component, on the root of the "GUI/LaunchPanel" template: a status label
// (child "des") and a progress bar (child "slider") that never moves backwards above 0.2.

#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"

namespace engine {
class ComponentTypeRegistry;
}

class LaunchPanel : public engine::Behaviour {
public:
    void SetDes(const std::string& message);
    void SetSlider(float sche);

    // The widgets of the children "slider" and "des", or null when the panel lacks them.
    ui::Slider* slider();
    ui::Label* des();
    float old_slider_value = 0;

    // Registers the type as "Orvex.LaunchPanel" for scene templates. Main thread.
    static void RegisterComponentType(engine::ComponentTypeRegistry& registry);

    const char* TypeName() const override { return "LaunchPanel"; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    // A template adds this component before it builds the children, so the widgets are looked
    // up once the panel is complete (when it is enabled) or on first use.
    void FindWidgets();

    engine::Handle<ui::Slider> m_slider;
    engine::Handle<ui::Label> m_des;
};
