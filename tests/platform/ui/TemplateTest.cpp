// Widgets written in scene template text: every kind of field reaches its widget, asset
// references resolve through the lookup, copies keep the settings, and errors name the template,
// the object path and the field.

#include <gtest/gtest.h>

#include <functional>

#include "UITestSupport.h"
#include "platform/engine/Log.h"
#include "platform/engine/bundle/BundleError.h"
#include "platform/engine/bundle/ComponentTypeRegistry.h"
#include "platform/engine/bundle/Instantiate.h"
#include "platform/engine/bundle/Material.h"
#include "platform/engine/bundle/Renderer.h"
#include "platform/engine/bundle/SceneTemplate.h"
#include "platform/ui/ComponentTypes.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Label.h"
#include "platform/ui/Panel.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Table.h"
#include "platform/ui/Toggle.h"

namespace ui {
namespace {

// Indentation gives the nesting: a component sits under its object and a field under its
// component. The check in the first test finds children by these names and compares these values,
// so a change here needs the same change there.
constexpr const char* kScreen = R"(orvex-scene 1
object Bag
  component UI.Panel
    depth 3
    clipping "Soft"
    clipRegion (0 0 400 300)
    clipSoftness (4 6)
  component UI.ScrollView
    movement "Vertical"
  object grid
    component UI.Grid
      cellSize (80 90)
      maxPerLine 4
      sorting "Alphabetic"
  object icon
    component UI.Sprite
      atlas @UI/Common
      spriteName "gem"
      pixelPerfect true
      type "Filled"
      fillAmount 0.25
      fillDirection "Radial180"
      fillOrigin 3
      fillClockwise false
      depth 2
    component Engine.BoxCollider
      size (10 20)
  object title
    component UI.Label
      text "背包"
      fontSize 30
      fontStyle "BoldItalic"
      effect "Outline8"
      gradient true
      gradientTop #ff0000
      overflow "ShrinkContent"
      size (200 40)
      pivot "Left"
      color #00ff00ff
  object hp
    component UI.Slider
      value 0.5
      fillDirection "BottomToTop"
  object sound
    component UI.Toggle
      group 2
      value true
  object list
    component UI.Table
      columns 3
      padding (2 4)
      autoMove true
)";

// The registry must be filled and the lookup set before Build runs, so the constructor does both.
// The lookup holds a pointer to this fixture, yet is set through a free function, so it would
// outlive the fixture if the destructor did not clear it. Tests that build one fixture per case
// let each go before the next is made.
struct TemplateFixture : test::UIFixture {
    engine::ComponentTypeRegistry types;
    // The gem's 24 x 12 rectangle is what the pixel-perfect icon is later expected to measure.
    std::shared_ptr<engine::Atlas> atlas =
        test::MakeAtlas("Common", 64, 64, {{"gem", 0, 0, 24, 12}});
    TemplateFixture() {
        RegisterComponentTypes(types);
        // Null for every path but one is what brings out the "no loaded asset" error. The one
        // known path yields an atlas, which also serves the case where a texture field is given an
        // asset of another type.
        SetAssetLookup([this](const std::string& path) -> std::shared_ptr<engine::Asset> {
            return path == "UI/Common" ? atlas : nullptr;
        });
    }
    ~TemplateFixture() { SetAssetLookup(nullptr); }
    // Parses the text afresh on each call and hangs the result under the UI root. The template is
    // named GUI/Bag whatever its top object is called, so messages about an object Cell still say
    // "in template GUI/Bag".
    engine::SceneObject& Build(const std::string& text) {
        return engine::Instantiate(engine::SceneTemplate::Parse(text, "GUI/Bag"), types, "GUI/Bag",
                                   &rootObject.GetTransform());
    }
};

TEST(TemplateTest, EveryKindOfFieldReachesItsWidgetAndCopiesKeepThem) {
    TemplateFixture ui;
    engine::SceneObject& bag = ui.Build(kScreen);
    // Run on the built tree and then on its copy, so both must meet the same expectations. It
    // searches from the root it is given and not by name in the world, where two objects called
    // Bag exist by the second run. A failed ASSERT_NE leaves only this lambda, not the test.
    auto check = [&](engine::SceneObject& root) {
        auto* panel = root.GetComponent<Panel>();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->depth(), 3);
        EXPECT_EQ(panel->clipping(), Clipping::Soft);
        EXPECT_EQ(panel->baseClipRegion(), (ClipRegion{0, 0, 400, 300}));
        EXPECT_EQ(panel->clipSoftness(), (engine::Vector2{4, 6}));
        EXPECT_EQ(root.GetComponent<ScrollView>()->movement, Movement::Vertical);
        auto* grid = root.GetTransform().Find("grid")->GetSceneObject().GetComponent<Grid>();
        // One template field, cellSize (80 90), fills two members of the grid.
        EXPECT_EQ(grid->cellWidth, 80);
        EXPECT_EQ(grid->cellHeight, 90);
        EXPECT_EQ(grid->maxPerLine, 4);
        EXPECT_EQ(grid->sorting, Sorting::Alphabetic);
        auto& icon = root.GetTransform().Find("icon")->GetSceneObject();
        auto* sprite = icon.GetComponent<Sprite>();
        // Compares pointers: the copy must refer to the same atlas object, not to an equal one.
        EXPECT_EQ(sprite->atlas(), ui.atlas);
        EXPECT_EQ(sprite->spriteName(), "gem");
        // The template gives the icon no size; 24 x 12 comes from the gem's rectangle in the
        // atlas.
        EXPECT_EQ(sprite->width(), 24);  // pixel perfect
        EXPECT_EQ(sprite->height(), 12);
        EXPECT_EQ(sprite->type(), SpriteType::Filled);
        EXPECT_FLOAT_EQ(sprite->fillAmount(), 0.25f);
        EXPECT_EQ(sprite->fillDirection(), SpriteFill::Radial180);
        EXPECT_EQ(sprite->fillOrigin(), 3);
        EXPECT_FALSE(sprite->fillClockwise());
        EXPECT_EQ(sprite->depth(), 2);
        // The template writes two numbers, (10 20), for a three-part size; the third reads as 0.
        EXPECT_EQ(icon.GetComponent<BoxCollider>()->size, (engine::Vector3{10, 20, 0}));
        auto* title = root.GetTransform().Find("title")->GetSceneObject().GetComponent<Label>();
        EXPECT_EQ(title->text(), "背包");
        EXPECT_EQ(title->fontSize(), 30);
        EXPECT_EQ(title->fontStyle(), display::FontStyle::BoldItalic);
        EXPECT_EQ(title->effectStyle(), display::TextEffect::Outline8);
        EXPECT_TRUE(title->applyGradient());
        // Six hex digits, #ff0000, leave the alpha at 1; the label's own colour spells it out with
        // eight.
        EXPECT_EQ(title->gradientTop, (engine::Color{1, 0, 0, 1}));
        EXPECT_EQ(title->overflow(), Overflow::ShrinkContent);
        EXPECT_EQ(title->width(), 200);
        EXPECT_EQ(title->pivot(), Pivot::Left);
        EXPECT_EQ(title->color(), (engine::Color{0, 1, 0, 1}));
        // A template colour is not a recolouring.
        EXPECT_FALSE(title->set_original_color);
        auto* hp = root.GetTransform().Find("hp")->GetSceneObject().GetComponent<Slider>();
        EXPECT_FLOAT_EQ(hp->value(), 0.5f);
        EXPECT_EQ(hp->fillDirection, FillDirection::BottomToTop);
        auto* sound = root.GetTransform().Find("sound")->GetSceneObject().GetComponent<Toggle>();
        EXPECT_TRUE(sound->value());
        EXPECT_EQ(sound->group, 2);
        auto* list = root.GetTransform().Find("list")->GetSceneObject().GetComponent<Table>();
        EXPECT_EQ(list->columns, 3);
        EXPECT_EQ(list->padding, (engine::Vector2{2, 4}));
        EXPECT_TRUE(list->autoMove);
    };
    check(bag);
    // This overload copies a live object instead of building from a template.
    check(engine::Instantiate(bag, ui.types, &ui.rootObject.GetTransform()));
}

TEST(TemplateTest, ErrorsNameTheTemplateTheObjectPathAndTheField) {
    struct Case {
        const char* component;
        const char* field;
        const char* reason;
    };
    // In turn: an unknown field, a value of the wrong kind, an asset the lookup does not find, a
    // word outside an enum's list, and an asset of the wrong type.
    const std::vector<Case> cases = {
        {"UI.Label", "colour #ffffff",
         "field colour of UI.Label on object Bag/inner/bad in template "
         "GUI/Bag: UI.Label has no field colour"},
        {"UI.Label", "fontSize \"big\"",
         "field fontSize of UI.Label on object Bag/inner/bad in "
         "template GUI/Bag: fontSize must be a whole number"},
        {"UI.Sprite", "atlas @UI/Missing",
         "field atlas of UI.Sprite on object Bag/inner/bad in "
         "template GUI/Bag: no loaded asset UI/Missing"},
        {"UI.Panel", "clipping \"Round\"",
         "field clipping of UI.Panel on object Bag/inner/bad in template GUI/Bag: clipping must be "
         "one of \"None\", \"Rect\", \"Soft\""},
        {"UI.Texture", "texture @UI/Common",
         "field texture of UI.Texture on object Bag/inner/bad "
         "in template GUI/Bag: asset UI/Common is not a "
         "texture"},
    };
    for (const Case& c : cases) {
        // A world of its own for each case, so the search for a leftover Bag below can only find
        // what this case left.
        TemplateFixture ui;
        // Three nested objects make the reported path Bag/inner/bad, which shows that it runs from
        // the template's top object down to the failing one.
        const std::string text = std::string(
                                     "orvex-scene 1\nobject Bag\n  object inner\n    object bad\n"
                                     "      component ") +
                                 c.component + "\n        " + c.field + "\n";
        try {
            ui.Build(text);
            // Without this a build that accepts the bad field would pass unnoticed.
            ADD_FAILURE() << c.field;
        } catch (const engine::BundleError& e) {
            EXPECT_STREQ(e.what(), c.reason);
        }
        // Nothing of the half-built tree is left.
        EXPECT_EQ(engine::SceneObject::FindIncludingInactive("Bag"), nullptr);
    }
}

TEST(TemplateTest, ValuesOutsideTheirRangeLoadClampedWithAWarningNamingTheField) {
    // What the packer refuses now, an older package may still hold: it loads, warned about.
    struct Case {
        const char* component;
        // A std::string because one case holds a NUL, at which a plain C string would end. That
        // case passes its length, 10, counting the quotes and the NUL.
        std::string field;
        std::string warning;
        std::function<void(engine::SceneObject&)> check;
    };
    // Numbers go to the nearest end of their range: 99 becomes 3 in 0..3, and -0.5 becomes 0 in
    // 0..1. Bad text is repaired instead of refused.
    const std::vector<Case> cases = {
        {"UI.Sprite", "fillOrigin 99",
         "field fillOrigin of UI.Sprite on object Bag/bad in template GUI/Bag: fillOrigin 99 is "
         "outside 0..3; using 3",
         [](engine::SceneObject& o) { EXPECT_EQ(o.GetComponent<Sprite>()->fillOrigin(), 3); }},
        {"UI.Sprite", "fillAmount -0.5",
         "field fillAmount of UI.Sprite on object Bag/bad in template GUI/Bag: fillAmount -0.5 is "
         "outside 0..1; using 0",
         [](engine::SceneObject& o) {
             EXPECT_FLOAT_EQ(o.GetComponent<Sprite>()->fillAmount(), 0);
         }},
        {"UI.Label",
         "text \"a\xff"
         "b\"",
         "field text of UI.Label on object Bag/bad in template GUI/Bag: text is a text that is "
         "not valid UTF-8; using it with U+FFFD for the invalid bytes",
         [](engine::SceneObject& o) {
             // The single byte FF becomes the three bytes of U+FFFD. The literal is split before
             // the b because b is a hex digit and would be read as part of the escape.
             EXPECT_EQ(o.GetComponent<Label>()->text(),
                       "a\xEF\xBF\xBD"
                       "b");
         }},
        {"UI.Label", std::string("text \"a\0b\"", 10),
         "field text of UI.Label on object Bag/bad in template GUI/Bag: text is a text that "
         "holds a NUL; using it with the NULs left out",
         [](engine::SceneObject& o) { EXPECT_EQ(o.GetComponent<Label>()->text(), "ab"); }},
    };
    for (const Case& c : cases) {
        // Made before the fixture and anew for each case, so it holds the warnings of this case
        // alone.
        engine::LogCapture log;
        TemplateFixture ui;
        const std::string text = std::string(
                                     "orvex-scene 1\nobject Bag\n  object bad\n"
                                     "    component ") +
                                 c.component + "\n      " + c.field + "\n";
        engine::SceneObject& bag = ui.Build(text);
        c.check(bag.GetTransform().Find("bad")->GetSceneObject());
        // Comparing with a list of one also fails on a second warning.
        EXPECT_EQ(log.Texts(engine::LogLevel::Warning), std::vector<std::string>{c.warning})
            << c.field;
    }
    // Fifty instances of one template: one line, the rest counted.
    engine::LogCapture log;
    TemplateFixture ui;
    // Build parses the text each time, so the repeats are recognised across fifty separately
    // parsed templates, not within one.
    for (int i = 0; i < 50; ++i)
        ui.Build("orvex-scene 1\nobject Cell\n  component UI.Sprite\n    fillOrigin 7\n");
    EXPECT_EQ(log.Texts(engine::LogLevel::Warning),
              std::vector<std::string>{"field fillOrigin of UI.Sprite on object Cell in template "
                                       "GUI/Bag: fillOrigin 7 is outside 0..3; using 3"});
}

TEST(TemplateTest, AQuadRendererTakesItsMaterialAndACopyGetsAMaterialOfItsOwn) {
    TemplateFixture ui;
    auto glow = std::make_shared<engine::Material>(
        "Glow", engine::MaterialDescription{"Glow", 3100, std::nullopt});
    // Replaces the fixture's lookup, so UI/Common no longer resolves in this test.
    SetAssetLookup([&](const std::string& path) -> std::shared_ptr<engine::Asset> {
        return path == "FX/Glow" ? glow : nullptr;
    });
    engine::SceneObject& fx = ui.Build(R"(orvex-scene 1
object fx
  component Engine.QuadRenderer
    material @FX/Glow
    color #ff000080
    size (30 40)
    enabled false
)");
    auto* quad = fx.GetComponent<engine::QuadRenderer>();
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->sharedMaterial(), glow);
    EXPECT_EQ(quad->size, (engine::Vector2{30, 40}));
    // The alpha byte 80 is 128 / 255, about 0.502, hence the tolerance.
    EXPECT_NEAR(quad->color.a, 0.5f, 0.01f);
    EXPECT_FALSE(quad->Enabled());
    // Asking for material() gives the quad a material of its own to change; the shared glow must
    // still have queue 3100 at the end.
    quad->material()->SetRenderQueue(3200);

    auto* copy = engine::Instantiate(fx, ui.types, &ui.rootObject.GetTransform())
                     .GetComponent<engine::QuadRenderer>();
    // The copy still names glow as its shared material but draws with the quad's changed queue,
    // 3200, so the quad's own settings were carried over.
    EXPECT_EQ(copy->sharedMaterial(), glow);
    EXPECT_EQ(copy->DrawnMaterial()->RenderQueue(), 3200);
    // Changing the copy must reach neither the quad it came from nor the shared asset, which would
    // happen if the two drew with one material object.
    copy->material()->SetRenderQueue(3300);
    EXPECT_EQ(quad->DrawnMaterial()->RenderQueue(), 3200);
    EXPECT_EQ(glow->RenderQueue(), 3100);

    EXPECT_THROW(ui.Build("orvex-scene 1\nobject x\n  component Engine.QuadRenderer\n"
                          "    material @FX/Missing\n"),
                 std::exception);
}

}  // namespace
}  // namespace ui
