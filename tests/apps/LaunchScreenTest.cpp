// The terminal launch screen builds its line only when a widget it shows has changed.
#include <gtest/gtest.h>

#include "apps/orvex/LaunchScreen.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UIRoot.h"

namespace {

TEST(LaunchScreenTest, TheLineIsBuiltOnlyWhenAWidgetChanged) {
    engine::World world;
    auto& root = engine::SceneObject::Create("UI Root");
    root.AddComponent<ui::UIRoot>();
    engine::LogCapture log;
    runner::LaunchScreen screen(false);
    screen.Update();
    const long long idle = screen.LinesBuilt();
    for (int i = 0; i < 50; ++i) screen.Update();
    EXPECT_EQ(screen.LinesBuilt(), idle);

    // A panel placed under the root later is found.
    auto& panel = engine::SceneObject::Create("LaunchPanel");
    panel.GetTransform().SetParent(&root.GetTransform(), false);
    auto& des = engine::SceneObject::Create("des");
    des.GetTransform().SetParent(&panel.GetTransform(), false);
    auto& label = des.AddComponent<ui::Label>();
    auto& bar = engine::SceneObject::Create("slider");
    bar.GetTransform().SetParent(&panel.GetTransform(), false);
    auto& slider = bar.AddComponent<ui::Slider>();
    bar.SetActive(false);
    label.SetText("loading");
    screen.Update();
    for (int i = 0; i < 50; ++i) screen.Update();
    const long long found = screen.LinesBuilt();
    EXPECT_EQ(found, idle + 1);

    slider.SetValue(0.5f);  // hidden: the line stays
    bar.SetActive(true);    // shown: no revision changes, the line does
    screen.Update();
    label.SetText("done");
    screen.Update();
    screen.Update();
    EXPECT_EQ(screen.LinesBuilt(), found + 2);
    EXPECT_EQ(
        log.Texts(engine::LogLevel::Info),
        (std::vector<std::string>{"launch screen: loading",
                                  "launch screen: loading [###############---------------] 50%",
                                  "launch screen: done [###############---------------] 50%"}));

    // The game's own screens, beside the panel and after it, are not the launch screen.
    auto& login = engine::SceneObject::Create("LoginPanel");
    login.GetTransform().SetParent(&root.GetTransform(), false);
    auto& name = login.AddComponent<ui::Label>();
    name.SetText("name");
    screen.Update();
    world.DestroyImmediate(panel);
    screen.Update();
    name.SetText("name: Ann");
    screen.Update();
    EXPECT_EQ(
        log.Texts(engine::LogLevel::Info),
        (std::vector<std::string>{
            "launch screen: loading", "launch screen: loading [###############---------------] 50%",
            "launch screen: done [###############---------------] 50%", "launch screen: closed"}));
}

}  // namespace
