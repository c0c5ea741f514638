/*
 * Feeds scene and material texts to their parsers and compares the outcome with the expected tree
 * or the expected error. One sample scene serves both the structure test and the reference test,
 * so a change to it has to be carried into both. The malformed texts sit in tables that pair each
 * with the line its error must name. Both parsers report failure by throwing TextParseError.
 */
#include "platform/engine/bundle/SceneTemplate.h"

#include <gtest/gtest.h>

#include "platform/engine/bundle/BundleError.h"
#include "platform/engine/bundle/Material.h"

namespace engine {
namespace {

// Two spaces of indentation make one level: fields sit below their component, components and child
// objects below their object. Being a raw string, it hands \n and \" to the parser as two
// characters each, so the parser has to resolve these escapes itself.
constexpr const char* kLaunchPanel = R"(orvex-scene 1
# the launch screen
object LaunchPanel
  position 1 2.5 -3
  rotation 0 0 90
  scale 2 2 1
  component UI.Panel
    depth 10
    alpha 0.75
    clip false
  component Orvex.LaunchPanel

  object slider
    active false
    component UI.Slider
      value 0
      size (320 24)
      pivot (0.5, 0.5, 0)
      foreground @GUI/Atlas
      thumb @"GUI/Slider Thumb"
  object des
    component UI.Label
      text "游戏加载...\n\"quoted\""
      color #ff800040
      font @GUI/Atlas
      background @GUI/Back
  object "名字 with spaces"
)";

TEST(SceneTemplate, ParsesTreeTransformsComponentsAndFields) {
    SceneTemplate t = SceneTemplate::Parse(kLaunchPanel, "LaunchPanel.prefab");
    const SceneNode& root = t.Root();
    EXPECT_EQ(root.name, "LaunchPanel");
    EXPECT_TRUE(root.active);
    EXPECT_EQ(root.localPosition, (TemplateFloat3{1, 2.5f, -3}));
    EXPECT_EQ(root.localEulerDegrees, (TemplateFloat3{0, 0, 90}));
    EXPECT_EQ(root.localScale, (TemplateFloat3{2, 2, 1}));
    ASSERT_EQ(root.components.size(), 2u);
    // The type name is split at the dot, so UI.Panel gives module UI and type Panel.
    EXPECT_EQ(root.components[0].module, "UI");
    EXPECT_EQ(root.components[0].type, "Panel");
    // The spelling picks the type: 10 is a 64-bit integer, 0.75 a double and false a boolean. A
    // comparison with another alternative would fail even for an equal number.
    EXPECT_EQ(*root.components[0].Find("depth"), TemplateValue(std::int64_t{10}));
    EXPECT_EQ(*root.components[0].Find("alpha"), TemplateValue(0.75));
    EXPECT_EQ(*root.components[0].Find("clip"), TemplateValue(false));
    EXPECT_EQ(root.components[1].module, "Orvex");
    EXPECT_TRUE(root.components[1].fields.empty());

    ASSERT_EQ(root.children.size(), 3u);
    const SceneNode* slider = root.FindChild("slider");
    ASSERT_NE(slider, nullptr);
    EXPECT_FALSE(slider->active);
    // The slider gives no scale, so this is the default of one per axis, not the parent's 2 2 1.
    EXPECT_EQ(slider->localScale, (TemplateFloat3{1, 1, 1}));
    const ComponentTemplate& s = slider->components.at(0);
    EXPECT_EQ(*s.Find("value"), TemplateValue(std::int64_t{0}));
    // The first number counts the components written, and the unused places of the four stay zero.
    // Values may be separated by spaces, as here, or by commas, as in pivot.
    EXPECT_EQ(*s.Find("size"), TemplateValue(TemplateVector{2, {320, 24, 0, 0}}));
    EXPECT_EQ(*s.Find("pivot"), TemplateValue(TemplateVector{3, {0.5, 0.5, 0, 0}}));
    // Quotes let a path contain a space; they are not part of the stored path.
    EXPECT_EQ(*s.Find("thumb"), TemplateValue(AssetReference{"GUI/Slider Thumb"}));

    const ComponentTemplate& label = root.FindChild("des")->components.at(0);
    EXPECT_EQ(*label.Find("text"), TemplateValue(std::string("游戏加载...\n\"quoted\"")));
    // The digits are read in pairs as red, green, blue and alpha: ff is 1, 80 is 128/255, 00 is 0
    // and 40 is 64/255.
    EXPECT_EQ(*label.Find("color"),
              TemplateValue(TemplateColor{1.0f, 128 / 255.0f, 0.0f, 64 / 255.0f}));
    EXPECT_NE(root.FindChild("名字 with spaces"), nullptr);
}

TEST(SceneTemplate, ReferencesAreDepthFirstAndUnique) {
    SceneTemplate t = SceneTemplate::Parse(kLaunchPanel, "LaunchPanel.prefab");
    // GUI/Atlas comes first from the slider's foreground; its second use, as the label's font,
    // adds nothing, so GUI/Back follows the thumb directly.
    EXPECT_EQ(t.References(),
              (std::vector<std::string>{"GUI/Atlas", "GUI/Slider Thumb", "GUI/Back"}));
}

TEST(SceneTemplate, AcceptsCrLfLineEnds) {
    SceneTemplate t =
        SceneTemplate::Parse("orvex-scene 1\r\nobject A\r\n  object B\r\n", "crlf.prefab");
    // A carriage return left on the line would show up here as part of the name.
    EXPECT_EQ(t.Root().children.at(0).name, "B");
}

struct BadText {
    const char* text;
    int line;
    const char* reason;  // a part of the message
};

// Most texts break one rule and are otherwise well formed, so the reason found is the one meant.
// The last number has 20 digits, more than a signed 64-bit integer can hold, and must be refused
// rather than wrapped or turned into a double.
const BadText kBadTexts[] = {
    BadText{"", 1, "header"},
    BadText{"object A\n", 1, "header"},
    BadText{"orvex-scene 2\nobject A\n", 1, "version"},
    BadText{"orvex-scene 1\n", 1, "no root"},
    BadText{"orvex-scene 1\nobject A\nobject B\n", 3, "exactly one root"},
    BadText{"orvex-scene 1\nobject A\n    object B\n", 3, "indentation"},
    BadText{"orvex-scene 1\nobject A\n\tactive true\n", 3, "tab"},
    BadText{"orvex-scene 1\nobject A\n  activ true\n", 3, "unknown keyword"},
    BadText{"orvex-scene 1\nobject A\n  active yes\n", 3, "true or false"},
    BadText{"orvex-scene 1\nobject A\n  position 1 2\n", 3, "three numbers"},
    BadText{"orvex-scene 1\nobject A\n  scale 1 x 1\n", 3, "number"},
    BadText{"orvex-scene 1\nobject A\n  scale 1 1 1\n  scale 1 1 1\n", 4, "twice"},
    BadText{"orvex-scene 1\nobject A\n  component\n", 3, "type name"},
    BadText{"orvex-scene 1\nobject A\n  component X\n    text \"open\n", 4, "closing quote"},
    BadText{"orvex-scene 1\nobject A\n  component X\n    text bare\n", 4, "not a value"},
    BadText{"orvex-scene 1\nobject A\n  component X\n    c #12345\n", 4, "hexadecimal"},
    BadText{"orvex-scene 1\nobject A\n  component X\n    v (1)\n", 4, "at least 2"},
    BadText{"orvex-scene 1\nobject A\n  component X\n    v (1 2 3 4 5)\n", 4, "at most 4"},
    BadText{"orvex-scene 1\nobject A\n  component X\n    v (1 2\n", 4, "parenthesis"},
    BadText{"orvex-scene 1\nobject A\n  component X\n    r @\n", 4, "without a path"},
    BadText{"orvex-scene 1\nobject A\n  component X\n    a 1\n    a 2\n", 5, "twice"},
    BadText{"orvex-scene 1\nobject A\n  component X\n    a 1 2\n", 4, "one value"},
    BadText{"orvex-scene 1\nobject A\n  component X\n    t \"\\q\"\n", 4, "escape"},
    BadText{"orvex-scene 1\nobject A\n  component X\n    n 99999999999999999999\n", 4, "integer"},
};

TEST(SceneTemplate, ErrorsNameSourceAndLine) {
    for (const BadText& c : kBadTexts) {
        SCOPED_TRACE(c.text);
        try {
            SceneTemplate::Parse(c.text, "Bad.prefab");
            ADD_FAILURE() << "parsed";
        } catch (const TextParseError& e) {
            EXPECT_EQ(e.Line(), c.line) << e.what();
            std::string prefix = "Bad.prefab:" + std::to_string(c.line) + ": ";
            // rfind with position 0 can match only at the start, so this tests that the message
            // begins with source and line.
            EXPECT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(SceneTemplate, RefusesNestingDeeperThanTheLimit) {
    std::string text = "orvex-scene 1\n";
    // Each object is indented one level below the last, up to 598 spaces, so the indentation
    // itself is valid and the depth alone is at fault.
    for (int depth = 0; depth < 300; ++depth) text += std::string(depth * 2, ' ') + "object N\n";
    EXPECT_THROW(SceneTemplate::Parse(text, "deep.prefab"), TextParseError);
}

TEST(Material, ParsesNameQueueAndTexture) {
    // The last argument is a fallback name: the name line overrides Atlas here, while the text
    // with only a header below keeps Plain.
    auto m = MaterialDescription::Parse(
        "orvex-material 1\n# ui\nname \"UI Atlas\"\nqueue 3000\ntexture @GUI/Atlas\n", "a.mat",
        "Atlas");
    EXPECT_EQ(m.name, "UI Atlas");
    EXPECT_EQ(m.renderQueue, 3000);
    ASSERT_TRUE(m.texture);
    EXPECT_EQ(m.texture->path, "GUI/Atlas");

    auto defaults = MaterialDescription::Parse("orvex-material 1\n", "b.mat", "Plain");
    EXPECT_EQ(defaults.name, "Plain");
    EXPECT_EQ(defaults.renderQueue, MaterialDescription::kDefaultRenderQueue);
    EXPECT_FALSE(defaults.texture);
}

TEST(Material, ErrorsNameLine) {
    // In order: no header, a queue that is no number, a negative queue, a texture without its @,
    // an unknown keyword, and a repeated one, which is reported at the repetition.
    const std::pair<const char*, int> cases[] = {
        {"queue 1\n", 1},
        {"orvex-material 1\nqueue many\n", 2},
        {"orvex-material 1\nqueue -1\n", 2},
        {"orvex-material 1\ntexture GUI/Atlas\n", 2},
        {"orvex-material 1\nshader x\n", 2},
        {"orvex-material 1\nqueue 1\nqueue 2\n", 3},
    };
    for (const auto& [text, line] : cases) {
        try {
            MaterialDescription::Parse(text, "m.mat", "m");
            ADD_FAILURE() << "parsed: " << text;
        } catch (const TextParseError& e) {
            EXPECT_EQ(e.Line(), line) << e.what();
        }
    }
}

}  // namespace
}  // namespace engine
