/*
 * Builds small source trees in a temporary directory, packs them and checks what comes out: bundle
 * names, dependencies, files.dat, copied scripts and error messages. The Packer fixture holds the
 * source and output paths and the helpers that write sources, pack them and read the result back;
 * PackedGame adds a ready tree with scripts, settings, assets and configuration. Sources must be
 * written before a pack, and the output must be packed before its dependencies are read. Most
 * checks call the packer in this process, while the last one runs the real tool through a shell
 * for its exit statuses and output.
 */
#include "apps/orvex-pack/Packer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "platform/engine/bundle/Bundle.h"
#include "platform/engine/bundle/BundleManifest.h"
#include "platform/engine/bundle/TextAsset.h"
#include "tests/Emulator.h"
#include "tests/platform/engine/bundle/BundleTestSupport.h"

namespace orvex_pack {
namespace {

namespace fs = std::filesystem;
using bundle_test::ReadFile;
using bundle_test::TempDir;
using bundle_test::WriteFile;

// Googletest builds a new fixture for each test, so every test starts with its own empty directory
// and none sees another's sources or package.
class Packer : public testing::Test {
protected:
    TempDir dir;  // first: the paths below are built from it
    fs::path src = dir / "src";
    fs::path out = dir / "out";

    void Write(const std::string& relative, const std::string& bytes) {
        WriteFile(src / relative, bytes);
    }
    // A valid 1 by 1 image, for tests where a texture only has to exist and be readable.
    void Png(const std::string& relative) {
        Write(relative, bundle_test::MakePng(1, 1, {1, 2, 3, 4}));
    }
    // The output is a parameter so that one source tree can be packed into several places and
    // compared. An empty baseLua stands for no directory of base scripts. The records returned
    // hold paths relative to the output.
    std::vector<FileRecord> Run(const fs::path& output, const fs::path& baseLua = {}) {
        PackOptions options;
        options.source = src;
        options.output = output;
        options.baseLuaDir = baseLua;
        return Pack(options);
    }
    // Reads the direct dependencies of a bundle in two ways, from the bundle's own index and from
    // the manifest asset in the StreamingAssets bundle, and expects the same list in the same
    // order. It looks only in out, so Run(out) has to come first.
    std::vector<std::string> Dependencies(const std::string& key) {
        auto bundle = engine::Bundle::Open((out / "StreamingAssets").string());
        auto manifest = bundle->LoadAsset<engine::BundleManifest>("AssetBundleManifest");
        auto fromIndex = engine::Bundle::Open((out / key).string())->DirectDependencies();
        auto fromManifest = manifest->GetDirectDependencies(key);
        EXPECT_EQ(fromIndex, fromManifest);
        return fromManifest;
    }
    // The message of the PackError that packing raises.
    std::string PackFailure() {
        // Only PackError is turned into a message; another exception leaves this function and
        // fails the test.
        try {
            Run(out);
        } catch (const PackError& e) {
            return e.what();
        }
        // Records the failure without ending the test. The empty text returned next then holds
        // none of the words the caller looks for.
        ADD_FAILURE() << "packing succeeded";
        return {};
    }
};

// Main refers to B, A, B again and M, so its list is B, A, M: the repeat adds nothing and the
// order is not alphabetical. References match whatever their case, as @gui/a finds GUI/A.png. The
// lists are direct ones: A is in Main's because of the font line, and in M's because of M's
// texture.
TEST_F(Packer, TemplateReferencesBecomeDependenciesInOrderOfFirstReference) {
    Write("assets/GUI/Main.prefab",
          "orvex-scene 1\nobject Main\n  component UI.Sprite\n    atlas @GUI/B\n"
          "  object child\n    component UI.Label\n      font @gui/a\n      again @GUI/B\n"
          "      mat @GUI/M\n");
    Png("assets/GUI/B.png");
    Png("assets/GUI/A.png");
    Write("assets/GUI/M.mat", "orvex-material 1\ntexture @GUI/A\n");
    Run(out);
    EXPECT_EQ(
        Dependencies("gui/main.assetbundle"),
        (std::vector<std::string>{"gui/b.assetbundle", "gui/a.assetbundle", "gui/m.assetbundle"}));
    EXPECT_EQ(Dependencies("gui/m.assetbundle"), std::vector<std::string>{"gui/a.assetbundle"});
    EXPECT_TRUE(Dependencies("gui/a.assetbundle").empty());
}

// A bundle's key is its path in lower case with the last extension replaced. The leading assets/
// is dropped, while config/json/ stays part of the key. Asset names inside the bundle keep their
// case.
TEST_F(Packer, NamesBundlesByAssetKeyAndAssetsByLastSegment) {
    Write("assets/GUI/LaunchPanel.prefab", "orvex-scene 1\nobject LaunchPanel\n");
    Write("assets/Data/Level.Ten.bytes", "\x01\x02");
    Write("config/json/Item.json", "[1]");
    Write("config/json/ShopList.txt", "shop");
    Run(out);
    auto panel = engine::Bundle::Open((out / "gui/launchpanel.assetbundle").string());
    EXPECT_EQ(panel->AssetNames(), std::vector<std::string>{"LaunchPanel"});
    // The file's extension goes from the request path, which keeps "Level.Ten"; the loader
    // then looks the asset up without what follows its last ".", so that is its name.
    auto level = engine::Bundle::Open((out / "data/level.ten.assetbundle").string());
    EXPECT_EQ(level->AssetNames(), std::vector<std::string>{"Level"});
    auto shop = engine::Bundle::Open((out / "config/json/shoplist.assetbundle").string());
    EXPECT_EQ(shop->LoadAsset<engine::TextAsset>("ShopList")->Text(), "shop");
    // A .json file under config/json is packed just as the .txt one is.
    EXPECT_TRUE(fs::exists(out / "config/json/item.assetbundle"));
}

// One source tree that must not pack; the paths are relative to the source directory.
struct BadTree {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> mentions;  // texts the error message must contain
};

TEST_F(Packer, MalformedInputIsAnErrorNamingTheFiles) {
    // A real image, so in the case that uses it the clash of keys is the only thing wrong.
    const std::string png = bundle_test::MakePng(1, 1, {0, 0, 0, 0});
    // Keys are compared after lower-casing: GUI/a.png and gui/A.txt both become gui/a.assetbundle.
    // They can also meet from two roots, as assets/config/json/Item.txt and config/json/item.json
    // do. A bar is refused in names because files.dat separates its fields with it.
    // Old.AssetBundle.txt loses only .txt, which leaves a request path that itself ends in the
    // bundle extension, whatever its case.
    const BadTree cases[] = {
        {"unknown extension", {{"assets/GUI/Logo.psd", "x"}}, {"assets/GUI/Logo.psd", ".psd"}},
        {"no extension", {{"assets/README", "x"}}, {"assets/README"}},
        {"missing reference",
         {{"assets/GUI/P.prefab",
           "orvex-scene 1\nobject P\n  component UI.Sprite\n    atlas @GUI/Nothing\n"}},
         {"assets/GUI/P.prefab", "GUI/Nothing"}},
        {"material to missing texture",
         {{"assets/M.mat", "orvex-material 1\ntexture @Tex\n"}},
         {"assets/M.mat", "Tex"}},
        {"template syntax",
         {{"assets/P.prefab", "orvex-scene 1\nobject P\n  bogus 1\n"}},
         {"assets/P.prefab:3:"}},
        {"broken png", {{"assets/T.png", "not png"}}, {"assets/T.png"}},
        {"same key twice",
         {{"assets/GUI/a.png", png}, {"assets/gui/A.txt", "t"}},
         {"gui/a.assetbundle"}},
        {"config clash",
         {{"assets/config/json/Item.txt", "x"}, {"config/json/item.json", "y"}},
         {"config/json/item.assetbundle"}},
        {"bad config name", {{"config/json/Item.yaml", "x"}}, {"Item.yaml"}},
        {"cycle",
         {{"assets/A.prefab", "orvex-scene 1\nobject A\n  component C\n    r @B\n"},
          {"assets/B.prefab", "orvex-scene 1\nobject B\n  component C\n    r @A\n"}},
         {"cycle", "A -> B -> A"}},
        {"bar in name", {{"assets/a|b.txt", "x"}}, {"a|b.txt", "'|'"}},
        {"request path with the bundle extension",
         {{"assets/GUI/Old.AssetBundle.txt", "x"}},
         {"assets/GUI/Old.AssetBundle.txt", "GUI/Old.AssetBundle", "\".assetbundle\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both trees go, so a file left by the case before cannot cause the error that this case
        // is meant to raise.
        fs::remove_all(src);
        fs::remove_all(out);
        for (const auto& [relative, bytes] : c.files) Write(relative, bytes);
        const std::string message = PackFailure();
        for (const auto& mention : c.mentions) {
            EXPECT_NE(message.find(mention), std::string::npos) << message;
        }
    }
}

// Packing replaces the output directory, so it must refuse one that holds something other than a
// package, one that lies inside the source, and one that contains the source.
TEST_F(Packer, RefusesOutputsItMustNotReplace) {
    Write("assets/T.txt", "t");
    WriteFile(out / "precious.doc", "keep me");
    EXPECT_NE(PackFailure().find("refusing"), std::string::npos);
    // The refusal has to come before anything is deleted.
    EXPECT_EQ(ReadFile(out / "precious.doc"), "keep me");
    EXPECT_THROW(Run(src / "assets" / "out"), PackError);
    // This is the temporary directory itself, the parent of the source; clearing it would delete
    // what is to be packed.
    EXPECT_THROW(Run(src / ".."), PackError);
    // Done last because the checks above need a source. The output still holds precious.doc, yet
    // the missing source is what gets reported.
    fs::remove_all(src);
    EXPECT_NE(PackFailure().find("source directory not found"), std::string::npos);
}

// A tree with one or more files of each kind the packer takes: scripts, settings, a template, a
// texture, a text asset, a configuration file and base scripts.
class PackedGame : public Packer {
protected:
    void SetUp() override {
        // The bytes of this file and of orvex.settings are pinned by digest and size in the
        // files.dat test, so changing them means changing those literals too.
        Write("lua/Main.lua", "print(1)\n");
        Write("lua/Logic/Game.lua", "return {}\n");
        Write("orvex.settings", "k=v\n");
        // The panel's one reference gives it a dependency on gui/atlas.assetbundle, which the
        // repacking test later takes away.
        Write("assets/GUI/Panel.prefab",
              "orvex-scene 1\nobject Panel\n  component UI.Texture\n    texture @GUI/Atlas\n");
        Png("assets/GUI/Atlas.png");
        Write("assets/Sound/Text.json", "{}");
        Write("config/json/Item.json", "[]");
        WriteFile(base / "tolua.lua", "-- base\n");
        // Only scripts are taken from the base directory, so this file must not reach the package.
        WriteFile(base / "notes.md", "not a script\n");
    }
    // Lies beside the source and not in it, so these files come in only when a test passes the
    // directory.
    fs::path base = dir / "base";
};

TEST_F(PackedGame, SameInputGivesByteIdenticalOutput) {
    auto first = Run(out, base);
    auto second = Run(dir / "out2", base);
    // An assertion, because the loop uses the first list's length to index the second.
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].path, second[i].path);
        // Paths are compared by position, so the order of the records has to repeat as well as the
        // contents.
        EXPECT_EQ(ReadFile(out / first[i].path), ReadFile(dir / "out2" / second[i].path))
            << first[i].path;
    }
    EXPECT_EQ(ReadFile(out / "files.dat"), ReadFile(dir / "out2" / "files.dat"));
    // Packing over an earlier package replaces it with the same bytes.
    const std::string before = ReadFile(out / "files.dat");
    // The output is now a package from the earlier run, so it may be replaced, unlike the folder
    // that held only precious.doc. Replacing means that files the new pack does not make
    // disappear.
    WriteFile(out / "stale.assetbundle", "old");
    Run(out, base);
    EXPECT_EQ(ReadFile(out / "files.dat"), before);
    EXPECT_FALSE(fs::exists(out / "stale.assetbundle"));
}

// Repacking one changed source leaves the package as a full pack of the changed tree would.
TEST_F(PackedGame, RepackingOneSourceGivesWhatAFullPackOfTheChangedTreeGives) {
    // Adds an atlas to the fixture's tree, so that a source which is only one part of its bundle
    // can be repacked too.
    Png("assets/UI/Icons.atlas/a.png");
    Run(out, base);
    struct Case {
        std::string file;  // under src, rewritten with `bytes`
        std::string bytes;
        // The key is the bundle's path in lower case; the request path keeps the source's case and
        // has no extension.
        std::string key, requestPath;
    };
    // The changes add up: each case is repacked on top of the earlier ones, and the full pack it
    // is compared with reads the same source tree.
    const std::vector<Case> cases = {
        // A template loses its dependency: the manifest changes with it.
        {"assets/GUI/Panel.prefab", "orvex-scene 1\nobject Panel\n", "gui/panel.assetbundle",
         "GUI/Panel"},
        // An atlas image repacks its whole atlas.
        {"assets/UI/Icons.atlas/a.png", bundle_test::MakePng(2, 1, {9, 9, 9, 9, 8, 8, 8, 8}),
         "ui/icons.assetbundle", "UI/Icons"},
        {"config/json/Item.json", "[1, 2]", "config/json/item.assetbundle", "config/json/Item"},
    };
    // No base script directory is set here, though the first pack had one. Repacking must
    // therefore leave lua/tolua.lua as it is in the package, and the comparison with the full pack
    // covers that file.
    PackOptions options;
    options.source = src;
    options.output = out;
    for (const Case& c : cases) {
        Write(c.file, c.bytes);
        const RepackedBundle repacked = RepackBundle(options, src / c.file);
        EXPECT_EQ(repacked.key, c.key);
        EXPECT_EQ(repacked.requestPath, c.requestPath);
        const fs::path full = dir / "full";
        for (const FileRecord& r : Run(full, base))
            EXPECT_EQ(ReadFile(out / r.path), ReadFile(full / r.path)) << c.file << ": " << r.path;
        // Digests and sizes change with the rewritten bundle, so files.dat has to be written anew
        // by the repack as well.
        EXPECT_EQ(ReadFile(out / "files.dat"), ReadFile(full / "files.dat")) << c.file;
    }
    EXPECT_TRUE(Dependencies("gui/panel.assetbundle").empty());

    // The text returned when nothing is thrown holds neither expected message, so a repack that
    // wrongly succeeds fails the check.
    auto failure = [&](const fs::path& file, const PackOptions& o) -> std::string {
        try {
            RepackBundle(o, file);
        } catch (const PackError& e) {
            return e.what();
        }
        return "no error";
    };
    // Scripts are copied into the package as plain files, so there is no bundle to rebuild for
    // them.
    EXPECT_NE(failure(src / "lua/Main.lua", options).find("not a source of any bundle"),
              std::string::npos);
    // Repacking changes a package that is already there; it does not make one.
    PackOptions nowhere = options;
    nowhere.output = dir / "no-package";
    EXPECT_NE(failure(src / "assets/GUI/Panel.prefab", nowhere).find("not a package"),
              std::string::npos);
}

TEST_F(PackedGame, FilesDatListsEveryOtherFileSortedWithMd5AndSize) {
    Run(out, base);
    const std::string manifest = ReadFile(out / "files.dat");
    ASSERT_FALSE(manifest.empty());
    EXPECT_EQ(manifest.back(), '\n');
    EXPECT_EQ(manifest.find('\r'), std::string::npos);

    std::vector<std::string> paths;
    std::istringstream lines(manifest);
    // Each line is digest|path|size, for example a digest, then lua/Main.lua, then 9.
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '|');) fields.push_back(field);
        // An assertion, because the lines below index all three fields.
        ASSERT_EQ(fields.size(), 3u) << line;
        EXPECT_EQ(fields[0], Md5OfFile(out / fields[1])) << line;
        // The digest must be written in lower-case hexadecimal.
        EXPECT_EQ(fields[0].find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_EQ(fields[2], std::to_string(fs::file_size(out / fields[1]))) << line;
        paths.push_back(fields[1]);
    }
    // The loop above computes digests with the packer's own function, so it could not notice a
    // mistake in that function. These fixed lines can: "print(1)\n" is 9 bytes and "k=v\n" is 4.
    EXPECT_NE(manifest.find("dee5c46989f5ec092311188f4fe829c3|lua/Main.lua|9\n"),
              std::string::npos);
    EXPECT_NE(manifest.find("a2b61a3fe44d6941c7e5dfecd2cb191c|orvex.settings|4\n"),
              std::string::npos);
    // Sorted by byte value, so capitals come first: StreamingAssets before config, and
    // lua/Main.lua before lua/tolua.lua.
    EXPECT_EQ(paths, (std::vector<std::string>{
                         "StreamingAssets", "config/json/item.assetbundle", "gui/atlas.assetbundle",
                         "gui/panel.assetbundle", "lua/Logic/Game.lua", "lua/Main.lua",
                         "lua/tolua.lua", "orvex.settings", "sound/text.assetbundle"}));
    // And nothing else lies in the package.
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(out))
        files += entry.is_regular_file();
    // The one extra file is files.dat, which does not list itself: nine listed paths make ten
    // files. Directories are not counted.
    EXPECT_EQ(files, paths.size() + 1);
}

TEST_F(PackedGame, BaseScriptsCollidingWithGameScriptsAreAnError) {
    // Base scripts land directly in lua/, so this one would take the place of the game's own
    // lua/Main.lua.
    WriteFile(base / "Main.lua", "-- base main\n");
    try {
        Run(out, base);
        FAIL() << "packed two lua/Main.lua";
    } catch (const PackError& e) {
        EXPECT_NE(std::string(e.what()).find("lua/Main.lua"), std::string::npos) << e.what();
    }
}

TEST_F(PackedGame, TheLuaSocketModulesJoinTheScriptsAndAMissingOneIsAnError) {
    const fs::path socket = dir / "lua-socket";
    // Each file's text names its module, so a module copied to another's path shows up as a
    // difference.
    for (const char* module : kLuaSocketModules)
        WriteFile(socket / module, std::string("return '") + module + "'\n");
    PackOptions options;
    options.source = src;
    options.output = out;
    options.luaSocketDir = socket;
    const auto records = Pack(options);
    for (const char* module : kLuaSocketModules) {
        SCOPED_TRACE(module);
        const std::string path = std::string("lua/") + module;
        EXPECT_EQ(ReadFile(out / path), ReadFile(socket / module));
        EXPECT_TRUE(std::any_of(records.begin(), records.end(),
                                [&](const FileRecord& r) { return r.path == path; }));
    }

    // The second pack goes over the first one's output, where a copy of the module still lies, and
    // must fail all the same because the source directory lacks it.
    fs::remove(socket / "socket" / "http.lua");
    try {
        Pack(options);
        FAIL() << "packed without socket/http.lua";
    } catch (const PackError& e) {
        EXPECT_NE(std::string(e.what()).find("socket/http.lua"), std::string::npos) << e.what();
    }
}

// Runs the real tool; returns its exit status and fills what it wrote.
int RunTool(const std::string& arguments, const TempDir& dir, std::string& out, std::string& err) {
    // The shell splits the arguments and sends both streams to files, which each call overwrites.
    // Neither stream is then a terminal, and the quiet output checked below depends on that.
    const std::string command = orvex_test::EmulatorPrefix() + std::string(ORVEX_BINARY_DIR) +
                                "/bin/orvex-pack " + arguments + " >" + (dir / "stdout").string() +
                                " 2>" + (dir / "stderr").string();
    int status = std::system(command.c_str());
    out = ReadFile(dir / "stdout");
    err = ReadFile(dir / "stderr");
    // std::system returns a wait status and not the exit code, so it has to be unpacked. -1 stands
    // for a command that did not exit normally and matches none of the expected statuses.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Status 0 is success, 1 a pack that failed and 2 a command line the tool cannot use.
TEST_F(PackedGame, ToolExitStatusesHelpAndQuietOutputWhenNotATerminal) {
    // The underscore keeps this text from hiding the fixture's output path, which is needed
    // further down.
    std::string out_, err;
    EXPECT_EQ(RunTool("--help", dir, out_, err), 0);
    EXPECT_NE(out_.find("usage: orvex-pack [--base-lua DIR] [--lua-socket DIR] [--strict] "
                        "[--version X.Y.Z [--sign KEYFILE]] SRC OUT"),
              std::string::npos);
    EXPECT_NE(out_.find("files.dat"), std::string::npos);

    // Four unusable command lines: no directories, an unknown option, one directory too many, and
    // an option without its value.
    EXPECT_EQ(RunTool("", dir, out_, err), 2);
    EXPECT_NE(err.find("usage:"), std::string::npos);
    EXPECT_EQ(RunTool("--frobnicate a b", dir, out_, err), 2);
    EXPECT_EQ(RunTool("a b c", dir, out_, err), 2);
    EXPECT_EQ(RunTool("--base-lua", dir, out_, err), 2);

    const std::string missing = (dir / "missing").string();
    // The command line itself is well formed here, so a source that does not exist gives 1 and not
    // 2.
    EXPECT_EQ(RunTool(missing + " " + (dir / "o").string(), dir, out_, err), 1);
    EXPECT_NE(err.find(missing), std::string::npos) << err;

    Write("assets/Bad.xyz", "?");
    EXPECT_EQ(RunTool("--base-lua " + base.string() + " " + src.string() + " " + out.string(), dir,
                      out_, err),
              1);
    EXPECT_NE(err.find("Bad.xyz"), std::string::npos) << err;
    // With the unknown extension gone, the same command must now succeed.
    fs::remove(src / "assets/Bad.xyz");

    EXPECT_EQ(RunTool("--base-lua " + base.string() + " " + src.string() + " " + out.string(), dir,
                      out_, err),
              0);
    EXPECT_EQ(err, "");  // no progress lines when stderr is not a terminal
    EXPECT_EQ(out_, "");
    EXPECT_TRUE(fs::exists(out / "lua/tolua.lua"));
    EXPECT_FALSE(fs::exists(out / "lua/notes.md"));
}

}  // namespace
}  // namespace orvex_pack
