/*
 * Packs a small source tree with the real packer and reads the resulting archives back through
 * Bundle, so writer and reader are checked against each other. The tests follow a bundle's life:
 * opening it directly or on the pool, loading assets by name and type, then unloading it with or
 * without those assets. The manifest is checked for the dependencies that follow from references
 * between assets. The rest damage a packed file, or write an archive by hand, and expect an error
 * that names the file.
 */
#include "platform/engine/bundle/Bundle.h"

#include <gtest/gtest.h>
#include <zip.h>

#include "BundleTestSupport.h"
#include "apps/orvex-pack/Packer.h"
#include "platform/engine/ThreadPool.h"
#include "platform/engine/bundle/AudioClip.h"
#include "platform/engine/bundle/BundleError.h"
#include "platform/engine/bundle/BundleManifest.h"
#include "platform/engine/bundle/BundleOpenRequest.h"
#include "platform/engine/bundle/BundleWriter.h"
#include "platform/engine/bundle/Material.h"
#include "platform/engine/bundle/SceneTemplate.h"
#include "platform/engine/bundle/TextAsset.h"
#include "platform/engine/bundle/Texture.h"

namespace engine {
namespace {

using bundle_test::ReadFile;
using bundle_test::TempDir;
using bundle_test::WriteFile;

// A packed game of five assets and one configuration file.
class PackedBundles : public testing::Test {
protected:
    // Runs before each test, so a test may damage or unload its bundles without affecting another.
    // The source tree must be complete before Pack is called, since the bundles are made from what
    // is on disk then.
    void SetUp() override {
        const auto src = dir / "src";
        // The panel refers to Atlas through its slider and to Ui through its label, which gives
        // its bundle two direct dependencies. Ui itself refers to Atlas again.
        WriteFile(src / "assets/GUI/LaunchPanel.prefab",
                  "orvex-scene 1\nobject LaunchPanel\n  object slider\n    component UI.Slider\n"
                  "      foreground @GUI/Atlas\n  object des\n    component UI.Label\n"
                  "      material @GUI/Ui\n");
        WriteFile(src / "assets/GUI/Atlas.png",
                  bundle_test::MakePng(2, 2, std::vector<std::uint8_t>(16, 200)));
        WriteFile(src / "assets/GUI/Ui.mat", "orvex-material 1\nqueue 3000\ntexture @GUI/Atlas\n");
        // The scratch file lies outside src so that it can't be packed as an asset. 80 samples at
        // 8000 Hz last 0.01 s.
        WriteFile(src / "assets/AssetResources/Sound/Click.wav",
                  bundle_test::MakeWav(1, 8000, std::vector<short>(80, 1000), dir / "scratch.wav"));
        WriteFile(src / "assets/Data/Info.txt", std::string(4000, 'i') + " 信息");
        WriteFile(src / "config/json/Item.json", "{\"id\": 1}");
        orvex_pack::PackOptions options;
        options.source = src;
        options.output = out;
        orvex_pack::Pack(options);
    }

    // Bundle files are named after the source path in lower case, without the leading "assets/"
    // and with the extension replaced: assets/GUI/Atlas.png becomes gui/atlas.assetbundle.
    // Configuration files keep their "config/" folder.
    std::string Path(const std::string& relative) const { return (out / relative).string(); }

    TempDir dir;
    // Initialised from dir, so it must stay declared after it: members are built in declaration
    // order.
    std::filesystem::path out = dir / "out";
};

TEST_F(PackedBundles, SyncOpenIndexesAndLoadsEveryAssetType) {
    auto panel = Bundle::Open(Path("gui/launchpanel.assetbundle"));
    EXPECT_EQ(panel->Name(), "gui/launchpanel.assetbundle");
    EXPECT_EQ(panel->AssetNames(), std::vector<std::string>{"LaunchPanel"});
    EXPECT_EQ(panel->DirectDependencies(),
              (std::vector<std::string>{"gui/atlas.assetbundle", "gui/ui.assetbundle"}));
    auto scene = panel->LoadAsset<SceneTemplateAsset>("LaunchPanel");
    ASSERT_NE(scene, nullptr);
    // The two children are slider and des; their components don't count as children.
    EXPECT_EQ(scene->Template().Root().children.size(), 2u);

    // The pointer to the bundle is a temporary that ends with this statement, so the texture is
    // used below while the test holds no bundle.
    auto texture = Bundle::Open(Path("gui/atlas.assetbundle"))->LoadAsset<Texture>("Atlas");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Width(), 2u);
    EXPECT_EQ(texture->Pixels(), std::vector<std::uint8_t>(16, 200));

    auto material = Bundle::Open(Path("gui/ui.assetbundle"))->LoadAsset<Material>("Ui");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->RenderQueue(), 3000);
    EXPECT_EQ(material->TextureReference()->path, "GUI/Atlas");

    auto clip =
        Bundle::Open(Path("assetresources/sound/click.assetbundle"))->LoadAsset<AudioClip>("Click");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Frames(), 80);
    EXPECT_DOUBLE_EQ(clip->LengthSeconds(), 0.01);

    auto info = Bundle::Open(Path("data/info.assetbundle"))->LoadAsset<TextAsset>("Info");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Text(), std::string(4000, 'i') + " 信息");

    auto item = Bundle::Open(Path("config/json/item.assetbundle"))->LoadAsset<TextAsset>("Item");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Text(), "{\"id\": 1}");
}

TEST_F(PackedBundles, NamedLoadWithAndWithoutTypeFilter) {
    auto bundle = Bundle::Open(Path("gui/atlas.assetbundle"));
    auto any = bundle->LoadAsset("Atlas");
    ASSERT_NE(any, nullptr);
    EXPECT_EQ(any->Type(), AssetType::Texture);
    EXPECT_EQ(bundle->LoadAsset("Atlas", AssetType::Texture), any);  // decoded once, shared
    EXPECT_EQ(bundle->LoadAsset("atlas"), any);                      // ASCII case ignored
    // A name that exists under another type gives null, just like an unknown name; neither is an
    // error. The templated form below takes its filter from the asset class.
    EXPECT_EQ(bundle->LoadAsset("Atlas", AssetType::SceneTemplate), nullptr);
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("Atlas"), nullptr);
    EXPECT_EQ(bundle->LoadAsset("Missing"), nullptr);
    EXPECT_EQ(bundle->TypeOf("Atlas"), AssetType::Texture);
    EXPECT_EQ(bundle->TypeOf("Missing"), std::nullopt);
}

TEST_F(PackedBundles, AsyncOpenRunsOnTheOpenPoolAndIsDoneOnceThePoolIsIdle) {
    auto request = Bundle::OpenAsync(Path("gui/atlas.assetbundle"));
    BundleOpenRequest::Pool().WaitIdle();  // what a repeatable frame waits for
    // Holds only if a request is marked done before its pool counts as idle; otherwise this check
    // would fail from time to time.
    EXPECT_TRUE(request->IsDone());
    auto bundle = request->TakeResult();
    ASSERT_NE(bundle, nullptr);
    EXPECT_NE(bundle->LoadAsset<Texture>("Atlas"), nullptr);
    // The result is handed over once. A second call is a programming error, hence std::logic_error
    // and not BundleError.
    EXPECT_THROW(request->TakeResult(), std::logic_error);
}

TEST_F(PackedBundles, AsyncOpenReportsErrorsOnTheMainThread) {
    // Stands outside the try block because starting the request must not throw for a missing file:
    // the error is kept and thrown by TakeResult on the calling thread.
    auto missing = Bundle::OpenAsync(Path("nothing.assetbundle"));
    try {
        missing->TakeResult();  // waits when not yet done
        FAIL() << "opened a missing file";
    } catch (const BundleError& e) {
        EXPECT_NE(std::string(e.what()).find("nothing.assetbundle"), std::string::npos);
    }
    // A request dropped before its result was taken still joins its thread.
    auto dropped = Bundle::OpenAsync(Path("gui/atlas.assetbundle"));
    dropped.reset();
}

TEST_F(PackedBundles, UnloadKeepingLoadedAssets) {
    auto bundle = Bundle::Open(Path("data/info.assetbundle"));
    auto info = bundle->LoadAsset<TextAsset>("Info");
    // The handle follows the asset's loaded state, while info keeps the object itself alive.
    // Comparing the two shows what Unload did to the asset.
    Handle<Asset> handle(info.get());
    bundle->Unload(false);
    EXPECT_TRUE(bundle->IsUnloaded());
    EXPECT_FALSE(info->IsUnloaded());
    EXPECT_TRUE(handle);
    // The 7 extra bytes are one space and two Chinese characters of 3 bytes each in UTF-8.
    EXPECT_EQ(info->Text().size(), 4000u + 7u);
    // Closing the bundle ends loading even for an asset that was loaded before and is still in
    // use.
    EXPECT_THROW(bundle->LoadAsset("Info"), BundleError);
    bundle->Unload(true);  // already closed: changes nothing
    // Assets spared by the first Unload stay loaded, whatever a later call asks for.
    EXPECT_FALSE(info->IsUnloaded());
}

TEST_F(PackedBundles, UnloadWithLoadedAssetsMarksThemUnloaded) {
    auto bundle = Bundle::Open(Path("data/info.assetbundle"));
    auto info = bundle->LoadAsset("Info");
    Handle<Asset> handle(info.get());
    bundle->Unload(true);
    // The object can still be asked because info owns it; the handle reads as null all the same,
    // so unloading is a state of the asset and not its destruction.
    EXPECT_TRUE(info->IsUnloaded());
    EXPECT_FALSE(handle);
    EXPECT_EQ(handle.Get(), nullptr);
}

TEST_F(PackedBundles, ManifestListsEveryBundleWithDependenciesInOrder) {
    auto bundle = Bundle::Open(Path("StreamingAssets"));
    auto manifest = bundle->LoadAsset<BundleManifest>("AssetBundleManifest");
    ASSERT_NE(manifest, nullptr);
    bundle->Unload(false);  // as the loader does: the manifest outlives its bundle
    // Names come back sorted, and the manifest's own bundle, StreamingAssets, is not among them.
    EXPECT_EQ(manifest->GetAllAssetBundles(),
              (std::vector<std::string>{"assetresources/sound/click.assetbundle",
                                        "config/json/item.assetbundle", "data/info.assetbundle",
                                        "gui/atlas.assetbundle", "gui/launchpanel.assetbundle",
                                        "gui/ui.assetbundle"}));
    // Atlas is listed because the panel refers to it itself, not because Ui leads to it.
    EXPECT_EQ(manifest->GetDirectDependencies("gui/launchpanel.assetbundle"),
              (std::vector<std::string>{"gui/atlas.assetbundle", "gui/ui.assetbundle"}));
    EXPECT_EQ(manifest->GetDirectDependencies("gui/ui.assetbundle"),
              std::vector<std::string>{"gui/atlas.assetbundle"});
    EXPECT_TRUE(manifest->GetDirectDependencies("gui/atlas.assetbundle").empty());
    // An unknown bundle gives an empty list, the same answer as a bundle without dependencies, so
    // the caller can't tell the two apart here.
    EXPECT_TRUE(manifest->GetDirectDependencies("no/such.assetbundle").empty());
}

// Opens the bundle and, if an asset is named, loads it; the error may come from either step. With
// an empty asset name Open itself has to fail. The message must begin with the path, and an
// exception of another type escapes and fails the calling test.
void ExpectBundleError(const std::string& path, const std::string& asset) {
    try {
        auto bundle = Bundle::Open(path);
        if (!asset.empty()) bundle->LoadAsset(asset);
        ADD_FAILURE() << "no error for " << path;
    } catch (const BundleError& e) {
        EXPECT_EQ(std::string(e.what()).rfind(path, 0), 0u) << e.what();
        // libzip sets no error of its own for a short read; the reason must still be real.
        EXPECT_EQ(std::string(e.what()).find("No error"), std::string::npos) << e.what();
    }
}

TEST_F(PackedBundles, TruncatedFilesAreErrorsNamingTheFile) {
    const std::string whole = ReadFile(Path("data/info.assetbundle"));
    // The cuts leave nothing, a bare signature, one 30-byte local header, half the file,
    // everything but the 22-byte record that ends a zip, and everything but its last byte. Each
    // must fail at opening or at loading.
    for (std::size_t keep : {std::size_t{0}, std::size_t{4}, std::size_t{30}, whole.size() / 2,
                             whole.size() - 22, whole.size() - 1}) {
        const std::string cut = (dir / ("cut" + std::to_string(keep))).string();
        WriteFile(cut, whole.substr(0, keep));
        ExpectBundleError(cut, "Info");
    }
}

TEST_F(PackedBundles, DamagedAssetDataIsAnErrorNamingTheFile) {
    std::string bytes = ReadFile(Path("data/info.assetbundle"));
    // The asset's local header: 30 fixed bytes and the name, then its deflated data.
    // The name's last occurrence is in the central directory, the one before in the header.
    auto central = bytes.rfind("assets/Info");
    ASSERT_NE(central, std::string::npos);
    // Starting one position before the central match makes the search skip it and find the local
    // header's copy.
    auto name = bytes.rfind("assets/Info", central - 1);
    ASSERT_NE(name, std::string::npos);
    // "assets/Info" has 11 characters, so this changes the ninth byte after the name. XOR with a
    // value other than zero is sure to alter the byte, whatever it held. Both zip headers stay
    // intact, so the damage lies in the data alone.
    bytes[name + 11 + 8] = static_cast<char>(bytes[name + 11 + 8] ^ 0x5a);
    const std::string damaged = (dir / "damaged.assetbundle").string();
    WriteFile(damaged, bytes);
    ExpectBundleError(damaged, "Info");
}

TEST_F(PackedBundles, AnEntryDeclaringMoreThanItHoldsIsRefusedBeforeItIsAllocated) {
    std::string bytes = ReadFile(Path("data/info.assetbundle"));
    // 500 << 20 is 524288000, the number the message below must quote. Both headers get the same
    // false size, so they still agree with each other.
    bundle_test::DeclareSize(bytes, "assets/Info", 500u << 20);
    const std::string lying = (dir / "lying.assetbundle").string();
    WriteFile(lying, bytes);
    // Opening lies outside the try block because it has to succeed: the false size is refused when
    // the asset is loaded.
    auto bundle = Bundle::Open(lying);
    try {
        bundle->LoadAsset("Info");
        ADD_FAILURE() << "read an entry of 500 MiB";
    } catch (const BundleError& e) {
        EXPECT_NE(std::string(e.what()).find("entry 'assets/Info' declares 524288000 bytes but "
                                             "holds only"),
                  std::string::npos)
            << e.what();
    }
}

// A zip holding the given entries, for indexes the packer would never write.
std::string WriteZip(const TempDir& dir, const std::string& file,
                     const std::vector<std::pair<std::string, std::string>>& entries) {
    const std::string path = (dir / file).string();
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    for (const auto& [name, bytes] : entries) {
        // The final 0 leaves the buffer with the caller: libzip neither copies nor frees it. The
        // data is read when zip_close writes the archive, so entries must outlive that call.
        zip_source_t* src = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        zip_file_add(archive, name.c_str(), src, 0);
    }
    zip_close(archive);
    return path;
}

TEST_F(PackedBundles, MalformedIndexesAreErrorsNamingTheFile) {
    const std::string good =
        R"({"format":"orvex-bundle","version":1,"name":"x","assets":[{"name":"A","type":"text","entry":"assets/A"}],"dependencies":[]})";
    // Shows that the index is accepted as it stands, so that the cases below fail for what they
    // change in it.
    EXPECT_NO_THROW(
        Bundle::Open(WriteZip(dir, "ok", {{"orvex-bundle.json", good}, {"assets/A", "a"}})));

    // In order: no index, broken JSON, a foreign format, another version, an unknown asset type,
    // an absent entry, a repeated asset name, and an index one byte above the size limit.
    const std::vector<std::vector<std::pair<std::string, std::string>>> cases = {
        {{"other", "x"}},
        {{"orvex-bundle.json", "{not json"}},
        {{"orvex-bundle.json", R"({"format":"zip","version":1})"}},
        {{"orvex-bundle.json",
          R"({"format":"orvex-bundle","version":2,"name":"x","assets":[],"dependencies":[]})"}},
        {{"orvex-bundle.json",
          R"({"format":"orvex-bundle","version":1,"name":"x","assets":[{"name":"A","type":"mesh","entry":"assets/A"}],"dependencies":[]})"}},
        {{"orvex-bundle.json", good}},  // names an entry that is not there
        {{"orvex-bundle.json",
          R"({"format":"orvex-bundle","version":1,"name":"x","assets":[{"name":"A","type":"text","entry":"assets/A"},{"name":"A","type":"text","entry":"assets/A"}],"dependencies":[]})"},
         {"assets/A", "a"}},
        {{"orvex-bundle.json", std::string(kMaxBundleIndexBytes + 1, ' ')}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // No asset is named, so each fault has to be found by Open, including the entry that isn't
        // there, and not by a later load.
        ExpectBundleError(WriteZip(dir, "bad" + std::to_string(i), cases[i]), "");
    }
    ExpectBundleError((dir / "absent.assetbundle").string(), "");
    // Only a file that is not there counts as missing; a damaged one is never taken for it.
    EXPECT_THROW(Bundle::Open((dir / "absent.assetbundle").string()), BundleMissingError);
    try {
        Bundle::Open(WriteZip(dir, "bad-again", cases[1]));
    } catch (const BundleError& e) {
        EXPECT_EQ(dynamic_cast<const BundleMissingError*>(&e), nullptr) << e.what();
    }
}

TEST_F(PackedBundles, UndecodableAssetIsAnErrorNamingFileAndAsset) {
    // Writes the archive directly, since the contents are meant to be undecodable. Neither Write
    // nor Open looks into them; each asset is decoded when it is loaded, so one bad asset doesn't
    // keep the bundle from opening.
    BundleWriter writer("bad/texture.assetbundle");
    writer.AddAsset("Broken", AssetType::Texture, "not a png at all", false);
    writer.AddAsset("Scene", AssetType::SceneTemplate, "orvex-scene 1\nobject A\n  nope\n", true);
    const std::string path = (dir / "broken.assetbundle").string();
    writer.Write(path);
    auto bundle = Bundle::Open(path);
    try {
        bundle->LoadAsset("Broken");
        ADD_FAILURE() << "decoded garbage";
    } catch (const BundleError& e) {
        // The prefix is path, then asset name, so the error points to one asset in a bundle of
        // several.
        EXPECT_EQ(std::string(e.what()).rfind(path + ":Broken: ", 0), 0u) << e.what();
    }
    try {
        bundle->LoadAsset("Scene");
        ADD_FAILURE() << "parsed a bad template";
    } catch (const TextParseError& e) {
        // "nope" stands on the third line of the template, after the format line and the object
        // line. The line number is also put into the message behind the asset name.
        EXPECT_EQ(e.Line(), 3);
        EXPECT_EQ(std::string(e.what()).rfind(path + ":Scene:3: ", 0), 0u) << e.what();
    }
}

}  // namespace
}  // namespace engine
