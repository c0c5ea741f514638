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

// The component types as the packer registers them. The registry is a member, so it is already
// built when the constructor's body fills it.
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
        // The template is parsed first, so only text that is well formed as a template reaches the
        // field check.
        orvex_pack::CheckTemplateFields(engine::SceneTemplate::Parse(text, "Bag.prefab"), types,
                                        "Bag.prefab");
    } catch (const orvex_pack::PackError& e) {
        return e.what();
    }
    return {};
}

TEST(TemplateCheck, FaultsNameTheFileTheLineAndTheField) {
    Types types;
    // One component with its field lines and the whole message expected; an empty message means
    // that the fields are accepted.
    struct Case {
        const char* type;
        // A std::string because one case holds a NUL. Its length of 16 is given by hand: 6 spaces,
        // 4 letters, a space, a quote, the a, the NUL, a quote and the newline. Without it the
        // text would end at the NUL.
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
         "Bag.prefab:5: field colour of UI.Label: UI.Label has no field colour (did you mean "
         "color?)"},
        {"UI.Label", "      fontsize 20\n",
         "Bag.prefab:5: field fontsize of UI.Label: UI.Label has no field fontsize (did you mean "
         "fontSize?)"},
        {"UI.Label", "      glow true\n",
         "Bag.prefab:5: field glow of UI.Label: UI.Label has no field glow"},
        // A type that takes no fields refuses every one.
        {"UI.DragScrollView", "      speed 2\n",
         "Bag.prefab:5: field speed of UI.DragScrollView: UI.DragScrollView has no field speed"},
        {"TweenScaleEffect", "      type 9\n",
         "Bag.prefab:5: field type of TweenScaleEffect: type 9 is outside 0..2"},
        // A type the client does not know, with the nearest name when one is close.
        {"UI.DragScrolView", "",
         "Bag.prefab:4: unknown component type UI.DragScrolView (did you mean UI.DragScrollView?)"},
        {"Sprite", "", "Bag.prefab:4: unknown component type Sprite (did you mean UI.Sprite?)"},
        {"Game.Score", "      anything 99\n", "Bag.prefab:4: unknown component type Game.Score"},
        {"UI.Sprite", "      fillOrigin 3\n      fillAmount 0.25\n      spriteName \"游戏\"\n", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckError(&types.registry, c.type, c.fields), c.error) << c.fields;
    // Without the types, only texts are looked at.
    EXPECT_EQ(CheckError(nullptr, "UI.Sprite", "      fillOrigin 99\n"), "");
    // These two bytes are an overlong form of a slash, which UTF-8 forbids. The type is an unknown
    // one, and without a registry that goes unreported.
    EXPECT_EQ(CheckError(nullptr, "Game.Score", "      title \"\xc0\xaf\"\n"),
              "Bag.prefab:5: field title of Game.Score: title is a text that is not valid UTF-8");
}

// What a script could still set at run time is a warning naming the file, the line and what is
// missing; a reference that resolves gives none.
TEST(TemplateCheck, ReferencesThePackageLacksAreWarnings) {
    Types types;
    // Filled by hand with what the package is to contain. The keys are lower-case bundle paths,
    // while the template writes @UI/Demo, so the lookup has to fold the case.
    orvex_pack::PackageIndex package;
    package.atlasSprites["ui/demo.assetbundle"] = {"coin", "frame"};
    package.fonts.insert("fonts/title.assetbundle");
    const std::string text = R"(orvex-scene 1
object Shop
  object list
    object cell
  object icon
    component UI.Sprite
      atlas @UI/Demo
      spriteName "coins"
  object good
    component UI.Sprite
      atlas @UI/Demo
      spriteName "frame"
    component UI.Label
      font @Fonts/Title
    component HpWord
      hp ""
  object title
    component UI.Label
      font @UI/Demo
  object caption
    component UI.Label
      font "Fonts/Title.ttf"
  object bar
    component UI.ProgressBar
      foreground "fill"
  object drops
    component DropEffect
      childs "../list, list/cell"
  object keep
    component DropEffect
      childs ""
)";
    const auto parsed = engine::SceneTemplate::Parse(text, "Shop.prefab");
    // Warnings come in the order of the template's lines. A childs field is split at its commas
    // and each path is looked up below the component's own object, so one field can give two
    // warnings: list is a sibling of drops, and neither ../list nor list/cell is found. The empty
    // hp and childs values give none, nor do the sprite "frame" and the font @Fonts/Title.
    const std::vector<std::string> expected = {
        "Shop.prefab:8: field spriteName of UI.Sprite: atlas UI/Demo has no sprite \"coins\" (did "
        "you mean coin?)",
        "Shop.prefab:19: field font of UI.Label: UI/Demo is not a packed font",
        "Shop.prefab:22: field font of UI.Label: font file \"Fonts/Title.ttf\" is not packed (a "
        "font under assets/ is written @Path)",
        "Shop.prefab:25: field foreground of UI.ProgressBar: no object \"fill\" below bar",
        "Shop.prefab:28: field childs of DropEffect: no object \"../list\" below drops",
        "Shop.prefab:28: field childs of DropEffect: no object \"list/cell\" below drops",
    };
    EXPECT_EQ(orvex_pack::TemplateWarnings(parsed, &types.registry, package, "Shop.prefab"),
              expected);
}

// A pack warns and goes on; under strict the same lines are the error and nothing is written.
TEST(TemplateCheck, StrictPacksRefuseWhatOtherPacksWarnAbout) {
    const fs::path dir =
        fs::temp_directory_path() / ("orvex-templatewarn-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left behind.
    fs::remove_all(dir);
    fs::create_directories(dir / "src/assets/GUI");
    const fs::path panel = dir / "src/assets/GUI/Shop.prefab";
    std::ofstream(panel) << "orvex-scene 1\nobject Shop\n  component UI.Toggle\n    checkmark "
                            "\"tick\"\n";
    const std::string warning =
        panel.string() + ":4: field checkmark of UI.Toggle: no object \"tick\" below Shop";
    Types types;
    orvex_pack::PackOptions options;
    options.source = dir / "src";
    options.output = dir / "out";
    // The options hold only a pointer, so the registry has to outlive both packs.
    options.componentTypes = &types.registry;
    std::vector<std::string> warnings;
    // The callback stores into the local list, so it shows exactly what each pack reported.
    options.warning = [&](const std::string& w) { warnings.push_back(w); };
    orvex_pack::Pack(options);
    EXPECT_EQ(warnings, std::vector<std::string>{warning});
    EXPECT_TRUE(fs::exists(dir / "out/gui/shop.assetbundle"));

    // The first pack wrote this bundle. Without removing it, the check at the end could not tell
    // whether the strict pack had written anything.
    fs::remove_all(dir / "out");
    warnings.clear();
    options.strict = true;
    try {
        orvex_pack::Pack(options);
        ADD_FAILURE() << "a strict pack took a checkmark that names no object";
    } catch (const orvex_pack::PackError& e) {
        // The error's text is the very line the other pack gave as a warning.
        EXPECT_EQ(e.what(), warning);
    }
    // Under strict the fault is thrown and not also passed to the callback.
    EXPECT_TRUE(warnings.empty());
    EXPECT_FALSE(fs::exists(dir / "out/gui/shop.assetbundle"));
    fs::remove_all(dir);
}

// A value out of range is an error without strict being set, in contrast to a reference that finds
// nothing.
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
    // The template is refused before its bundle is written.
    EXPECT_FALSE(fs::exists(dir / "out/gui/bag.assetbundle"));
    fs::remove_all(dir);
}

TEST(TemplateCheck, TheTemplateReferenceIsTheOneTheFieldTablesGive) {
    std::ifstream in(fs::path(ORVEX_SOURCE_DIR) / "docs/scene-template.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string doc = text.str();
    // The marker includes its newline, so the table begins on the next character. The end marker
    // follows the table's last newline, which is therefore part of the comparison.
    const std::string begin = "<!-- component fields: begin -->\n";
    const auto from = doc.find(begin);
    const auto to = doc.find("<!-- component fields: end -->");
    // Both markers must be found before their positions are used in the arithmetic below.
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    Types types;
    // The marker is 33 characters long: with from at 100 and to at 500, the table is the 367
    // characters that start at 133.
    EXPECT_EQ(doc.substr(from + begin.size(), to - from - begin.size()),
              types.registry.FieldReference())
        << "run build/dev/bin/orvex-pack --component-fields and paste its table";
    // Every type the demo's templates use is in the table, and known to the packer.
    for (const auto& entry :
         fs::recursive_directory_iterator(fs::path(ORVEX_SOURCE_DIR) / "demo/assets")) {
        if (entry.path().extension() != ".prefab") continue;
        std::ifstream file(entry.path());
        for (std::string line; std::getline(file, line);) {
            const auto at = line.find("component ");
            // The word must be the first thing on its line after the spaces. In a line such as
            // text "component x", indented by two, it is found at 8 while the first other
            // character is at 2, so the line is skipped.
            if (at == std::string::npos || line.find_first_not_of(' ') != at) continue;
            // 10 is the length of "component " with its space; the rest of the line is the type's
            // name.
            const std::string type = line.substr(at + 10);
            // The search includes the quotes and bars of the table cell, so a name that is only
            // part of a longer one does not count.
            EXPECT_NE(doc.find("| `" + type + "` |"), std::string::npos)
                << type << " of " << entry.path() << " is missing from docs/scene-template.md";
            EXPECT_NE(types.registry.Find(type), nullptr) << type;
        }
    }
}

}  // namespace
