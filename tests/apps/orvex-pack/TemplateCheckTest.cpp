// orvex-pack's check of scene template fields against the component types' field tables: what
// a loader would clamp or refuse is a packing error naming the file, the line and the field;
// and the reference of docs/scene-template.md is the one those tables give.

#include "apps/orvex-pack/TemplateCheck.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "apps/orvex-pack/PackComponentTypes.h"
#include "apps/orvex-pack/Packer.h"
#include "platform/engine/bundle/ComponentTypeRegistry.h"
#include "platform/engine/bundle/SceneTemplate.h"

namespace {

namespace fs = std::filesystem;

struct Types {
    Types() { orvex_pack::RegisterPackComponentTypes(registry); }
    engine::ComponentTypeRegistry registry;
};

// The error of checking `fields` (lines after "component <type>"), or "" when none.
std::string CheckError(const engine::ComponentTypeRegistry* types, const std::string& type,
                       const std::string& fields) {
    const std::string text =
        "orvex-scene 1\nobject Bag\n  object inner\n    component " + type + "\n" + fields;
    try {
        orvex_pack::CheckTemplateFields(engine::SceneTemplate::Parse(text, "Bag.prefab"), types,
                                        "Bag.prefab");
    } catch (const orvex_pack::PackError& e) {
        return e.what();
    }
    return {};
}

TEST(TemplateCheck, FaultsNameTheFileTheLineAndTheField) {
    Types types;
    struct Case {
        const char* type;
        std::string fields;
        std::string error;
    } const cases[] = {
        {"UI.Sprite", "      fillOrigin 99\n",
         "Bag.prefab:5: field fillOrigin of UI.Sprite: fillOrigin 99 is outside 0..3"},
        {"UI.Sprite", "      fillOrigin 2\n      fillAmount 1.5\n",
         "Bag.prefab:6: field fillAmount of UI.Sprite: fillAmount 1.5 is outside 0..1"},
        {"UI.Label", "      text \"a\xff\"\n",
         "Bag.prefab:5: field text of UI.Label: text is a text that is not valid UTF-8"},
        {"UI.Label", std::string("      text \"a\0\"\n", 16),
         "Bag.prefab:5: field text of UI.Label: text is a text that holds a NUL"},
        {"UI.Label", "      fontSize \"big\"\n",
         "Bag.prefab:5: field fontSize of UI.Label: fontSize must be a whole number"},
        {"UI.Label", "      colour #ffffff\n",
         "Bag.prefab:5: field colour of UI.Label: UI.Label has no field colour"},
        {"TweenScaleEffect", "      type 9\n",
         "Bag.prefab:5: field type of TweenScaleEffect: type 9 is outside 0..2"},
        // A type the packer does not know: its texts are still checked.
        {"Game.Score", "      title \"\xc0\xaf\"\n",
         "Bag.prefab:5: field title of Game.Score: title is a text that is not valid UTF-8"},
        {"Game.Score", "      anything 99\n", ""},
        {"UI.Sprite", "      fillOrigin 3\n      fillAmount 0.25\n      spriteName \"游戏\"\n", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckError(&types.registry, c.type, c.fields), c.error) << c.fields;
    // Without the types, only texts are looked at.
    EXPECT_EQ(CheckError(nullptr, "UI.Sprite", "      fillOrigin 99\n"), "");
}

TEST(TemplateCheck, APackWithAFaultyTemplateIsRefusedAndWritesNothing) {
    const fs::path dir =
        fs::temp_directory_path() / ("orvex-templatecheck-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "src/assets/GUI");
    const fs::path bad = dir / "src/assets/GUI/Bag.prefab";
    std::ofstream(bad) << "orvex-scene 1\nobject Bag\n  component UI.Sprite\n    fillOrigin 99\n";
    Types types;
    orvex_pack::PackOptions options;
    options.source = dir / "src";
    options.output = dir / "out";
    options.componentTypes = &types.registry;
    try {
        orvex_pack::Pack(options);
        ADD_FAILURE() << "packed a template with fillOrigin 99";
    } catch (const orvex_pack::PackError& e) {
        EXPECT_STREQ(e.what(), (bad.string() + ":4: field fillOrigin of UI.Sprite: fillOrigin 99 "
                                               "is outside 0..3")
                                   .c_str());
    }
    EXPECT_FALSE(fs::exists(dir / "out/gui/bag.assetbundle"));
    fs::remove_all(dir);
}

TEST(TemplateCheck, TheTemplateReferenceIsTheOneTheFieldTablesGive) {
    std::ifstream in(fs::path(ORVEX_SOURCE_DIR) / "docs/scene-template.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string doc = text.str();
    const std::string begin = "<!-- component fields: begin -->\n";
    const auto from = doc.find(begin);
    const auto to = doc.find("<!-- component fields: end -->");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    Types types;
    EXPECT_EQ(doc.substr(from + begin.size(), to - from - begin.size()),
              types.registry.FieldReference())
        << "run build/dev/bin/orvex-pack --component-fields and paste its table";
}

}  // namespace
