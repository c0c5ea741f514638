/*
 * Checks the registry that maps a module and type name to a component factory: lookup by joined or
 * separate names, and refusal of unusable entries.
 */
#include "platform/engine/bundle/ComponentTypeRegistry.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace engine {
namespace {

TEST(ComponentTypeRegistry, FindsFactoriesByModuleAndTypeName) {
    ComponentTypeRegistry registry;
    int made = 0;
    int target = 0;
    // Returning the argument shows that the factory gets the caller's pointer and that its result
    // comes back unchanged.
    registry.Register("UI", "Slider", [&](void* sceneObject) -> void* {
        ++made;
        return sceneObject;
    });
    registry.Register("", "Marker", [](void*) -> void* { return nullptr; });

    const auto* slider = registry.Find("UI.Slider");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider, registry.Find("UI", "Slider"));
    EXPECT_EQ(slider->factory(&target), &target);
    EXPECT_EQ(made, 1);
    EXPECT_NE(registry.Find("Marker"), nullptr);
    // A type registered with a module isn't found by its bare name; Marker is, because its module
    // is empty.
    EXPECT_EQ(registry.Find("Slider"), nullptr);
    EXPECT_EQ(registry.Find("UI.Label"), nullptr);
    EXPECT_EQ(registry.Find("ui.slider"), nullptr);
    // Sorted by name, not by order of registration.
    EXPECT_EQ(registry.Names(), (std::vector<std::string>{"Marker", "UI.Slider"}));
}

TEST(ComponentTypeRegistry, RefusesDuplicatesEmptyNamesAndEmptyFactories) {
    ComponentTypeRegistry registry;
    auto factory = [](void*) -> void* { return nullptr; };
    registry.Register("UI", "Label", factory);
    EXPECT_THROW(registry.Register("UI", "Label", factory), std::invalid_argument);
    EXPECT_THROW(registry.Register("UI", "", factory), std::invalid_argument);
    EXPECT_THROW(registry.Register("UI", "Panel", nullptr), std::invalid_argument);
    // The three refused calls left no entry behind.
    EXPECT_EQ(registry.Names().size(), 1u);
}

}  // namespace
}  // namespace engine
