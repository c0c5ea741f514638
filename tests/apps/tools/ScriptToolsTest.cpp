// The tools a game team uses on its scripts: the language-server annotations and the luacheck
// globals written from the registration, luacheck run by the packer, and the packer refusing
// scripts that do not compile. The registration is a small fixture of its own.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "apps/orvex-pack/Packer.h"
#include "apps/orvex-pack/ScriptCheck.h"
#include "apps/tools/ApiWriters.h"
#include "platform/lua/ApiView.h"
#include "platform/lua/ClassBuilder.h"
#include "platform/lua/State.h"

namespace {

namespace fs = std::filesystem;

// A small base class: its virtual destructor makes it polymorphic, and its one method gives Circle
// something to inherit in the registration.
struct Shape {
    virtual ~Shape() = default;
    std::string Kind() const { return "shape"; }
};
// Derives from Shape so that the annotations have a parent to print after the colon. Scale and
// ScaleTo take one and two numbers, which lets the fixture bind both under one script name.
struct Circle : Shape {
    double radius = 1;
    void Scale(double f) { radius *= f; }
    void ScaleTo(double x, double y) { radius = x + y; }
};
struct Calc {
    static int Add(int a, int b) { return a + b; }
};

class ScriptToolsTest : public ::testing::Test {
protected:
    // Registers the three types in the state's own registry, then makes an empty script tree on
    // disk. Both happen before each test body, so a test can build an ApiView or write scripts
    // straight away.
    ScriptToolsTest() {
        auto& r = state.Types();
        lua::ClassBuilder<Shape>(r, "Orvex", "Shape").Function("Kind", &Shape::Kind);
        // Each Params call names the arguments of the function bound just before it. Scale is
        // bound twice, so "factor" goes to the first form and "x", "y" to the second; swapping the
        // two bindings would change which one is printed as the overload.
        lua::ClassBuilder<Circle>(r, "Orvex", "Circle")
            .Base<Shape>()
            .Property("radius", &Circle::radius)
            .Function("Scale", &Circle::Scale)
            .Params("factor")
            .Function("Scale", &Circle::ScaleTo)
            .Params("x", "y")
            .Constructor<>()
            .Constant("Max", 3);
        // The default of 10 fills the last parameter, so b becomes optional while a stays
        // required. Name takes a pointer and returns an optional, which covers nil in both
        // directions; its body returns an empty optional because only its signature matters here.
        lua::ClassBuilder<Calc>(r, "Orvex", "Calc")
            .StaticLibrary()
            .Static("Add", &Calc::Add, lua::Defaults(10))
            .Params("a", "b")
            .Static("Name", [](const Shape* s) { return std::optional<std::string>(); })
            .Params("shape");
        r.Finish();
        // The counter separates fixtures within one process and the process id separates test
        // processes running side by side, so no two share a directory.
        static int serial = 0;
        dir = fs::temp_directory_path() /
              ("orvex-script-tools-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        fs::create_directories(dir / "src" / "lua");
    }
    ~ScriptToolsTest() override { fs::remove_all(dir); }

    // Creates missing parent folders, and replaces a file that is already there. The stream is a
    // temporary, closed at the end of the statement, so the text is on disk before a linter or
    // packer reads it.
    void Write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    lua::State state;
    fs::path dir;
};

TEST_F(ScriptToolsTest, AnnotationsDeclareClassesFieldsMethodsAndOverloads) {
    const std::string text = tools::LualsAnnotations(lua::ApiView(state.Types()));
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // first line of the text.
    EXPECT_EQ(text.rfind("---@meta\n", 0), 0u);
    // Each part must appear as one unbroken run, which fixes the order of the lines inside it; the
    // order of the parts among themselves is not checked.
    for (const char* part : {
             "Orvex = {}\n",
             "---@class Orvex.Circle: Orvex.Shape\n"
             "---@field radius number\n"
             "---@field Max integer\n"
             "Orvex.Circle = {}\n",
             // The first form annotates the method, the second is its overload.
             "---@param factor number\n"
             "---@overload fun(x: number, y: number)\n"
             "function Orvex.Circle:Scale(factor) end\n",
             "---@return Orvex.Circle\n"
             "function Orvex.Circle.New() end\n",
             // A defaulted parameter and one that takes nil are optional.
             "---@param a integer\n"
             "---@param b? integer\n"
             "---@return integer\n"
             "function Orvex.Calc.Add(a, b) end\n",
             "---@param shape? Orvex.Shape\n"
             "---@return string?\n"
             "function Orvex.Calc.Name(shape) end\n",
             "---@param obj any\n"
             "---@return boolean\n"
             "function IsNull(obj) end\n",
         })
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n--- in ---\n" << text;
}

TEST_F(ScriptToolsTest, LuacheckWithTheGeneratedGlobalsReportsUndefinedNamesAndUnusedVariables) {
    const fs::path globals = dir / "globals.luacheckrc";
    Write(globals, tools::LuacheckGlobals(lua::ApiView(state.Types())));
    // What the framework defines passes, the base library's globals and its coroutine
    // functions included.
    Write(dir / "src" / "lua" / "Main.lua",
          "function Main()\n"
          "  local c = Orvex.Circle.New()\n"
          "  c:Scale(2)\n"
          "  Orvex.Calc.Add(1, Orvex.Circle.Max)\n"
          "  UpdateBeat:Add(Main)\n"
          "  coroutine.start(function() coroutine.wait(1) end)\n"
          "  return IsNull(c)\n"
          "end\n");
    auto clean = orvex_pack::LintScripts(dir / "src" / "lua", globals);
    EXPECT_TRUE(clean.clean) << clean.text;

    // Each mistake sits at a known place: "unused" starts at column 7 after "local ", and
    // "undefinedThing" at column 10 after two spaces and "return ". Calc itself is registered, so
    // only its missing member Sub is reported.
    Write(dir / "src" / "lua" / "ui" / "Panel.lua",
          "local unused = 1\n"
          "function Open()\n"
          "  Orvex.Calc.Sub(1, 2)\n"
          "  return undefinedThing\n"
          "end\n");
    auto report = orvex_pack::LintScripts(dir / "src" / "lua", globals);
    EXPECT_FALSE(report.clean);
    for (const char* part :
         {"Panel.lua:1:7: (W211) unused variable 'unused'",
          "Panel.lua:3:3: (W143) accessing undefined field 'Calc.Sub'",
          "Panel.lua:4:10: (W113) accessing undefined variable 'undefinedThing'"})
        EXPECT_NE(report.text.find(part), std::string::npos) << part << "\n" << report.text;
    // The second run covers both scripts, so the correct one must still go unmentioned beside the
    // faulty one.
    EXPECT_EQ(report.text.find("Main.lua:"), std::string::npos) << report.text;
}

TEST_F(ScriptToolsTest, AScriptThatDoesNotCompileStopsThePackerNamingFileAndLine) {
    // A valid script stands next to the broken one; the exact comparison of the message below then
    // proves that only the broken one is listed.
    Write(dir / "src" / "lua" / "Main.lua", "function Main() end\n");
    Write(dir / "src" / "lua" / "ui" / "Bad.lua", "local t = {\n  x = ,\n}\n");
    orvex_pack::PackOptions options;
    options.source = dir / "src";
    options.output = dir / "out";
    try {
        orvex_pack::Pack(options);
        // Reached only when Pack returns normally; without it a packer that accepted the script
        // would pass this block unnoticed.
        ADD_FAILURE() << "packed";
    } catch (const orvex_pack::PackError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "scripts that do not compile:\n  lua/ui/Bad.lua:2: unexpected symbol near ','");
    }
    // The refusal must come before any output is made: not even the directory may exist.
    EXPECT_FALSE(fs::exists(dir / "out"));

    // Overwrites the broken script and packs with the same options, so the earlier refusal must
    // leave nothing behind that blocks a later run.
    Write(dir / "src" / "lua" / "ui" / "Bad.lua", "local t = { x = 1 }\nreturn t\n");
    EXPECT_NO_THROW(orvex_pack::Pack(options));
    EXPECT_TRUE(fs::exists(dir / "out" / "lua" / "ui" / "Bad.lua"));
}

}  // namespace
