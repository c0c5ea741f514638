#pragma once
// A real package for the sound tests: clips of one constant level under
// "AssetResources/Sound/", packed by orvex-pack into a temporary directory; a world on the
// manual clock reading that package; an open settings store; the start scene's
// "GlobalGenerator" and "GameManager"; a fresh asset bundle manager per test; and the mixer's
// output captured (mono, 8 kHz) so that levels can be read sample by sample.
//
// Clips (mono, 8 kHz): Theme (1 s at 0.5), Other (1 s at 0.25), Boss (1 s at 0.125),
// Click (0.2 s at 0.75); Note is a text asset in the same folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/orvex-pack/Packer.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/Output.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Settings.h"
#include "platform/engine/World.h"
#include "platform/engine/bundle/AssetKey.h"
#include "src/assets/AssetBundleManager.h"
#include "src/assets/GResources.h"
#include "src/sound/SoundManager.h"
#include "tests/platform/engine/bundle/BundleTestSupport.h"

namespace sound_test {

namespace fs = std::filesystem;

constexpr int kRate = 8000;

// Keeps what the mixer writes.
class Capture final : public audio::Output {
public:
    int SampleRate() const override { return kRate; }
    int Channels() const override { return 1; }
    void Write(const float* s, std::size_t frames) override {
        samples.insert(samples.end(), s, s + frames);
    }
    std::vector<float> samples;
};

// The 16-bit WAV bytes of `seconds` of one level.
inline std::string LevelWav(double seconds, double level, const fs::path& scratch) {
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    return bundle_test::MakeWav(
        1, kRate, std::vector<short>(frames, static_cast<short>(level * 32768)), scratch);
}

class SoundFixture : public testing::Test {
protected:
    bundle_test::TempDir dir;
    fs::path src = dir / "src";
    fs::path out = dir / "out";
    fs::path writable = dir / "writable";
    engine::Settings store;  // outlives the world, whose objects read it
    std::unique_ptr<engine::World> world;
    Capture* capture = nullptr;

    void SetUp() override {
        const fs::path sound = src / "assets/AssetResources/Sound";
        bundle_test::WriteFile(sound / "Theme.wav", LevelWav(1.0, 0.5, dir / "scratch.wav"));
        bundle_test::WriteFile(sound / "Other.wav", LevelWav(1.0, 0.25, dir / "scratch.wav"));
        bundle_test::WriteFile(sound / "Boss.wav", LevelWav(1.0, 0.125, dir / "scratch.wav"));
        bundle_test::WriteFile(sound / "Click.wav", LevelWav(0.2, 0.75, dir / "scratch.wav"));
        bundle_test::WriteFile(sound / "Note.txt", "not a sound");
        orvex_pack::PackOptions options;
        options.source = src;
        options.output = out;
        orvex_pack::Pack(options);

        store.Open(writable / "settings.db");
        engine::Settings::SetCurrent(&store);
        Orvex::AssetBundleManager::ResetInstance();
        world = std::make_unique<engine::World>();
        world->SetAwaitBackgroundWork(true);
        world->GetApplication().streamingAssetsPath = out.string();
        world->GetApplication().persistentDataPath = writable.string();
        engine::SceneObject::Create("GlobalGenerator");
        engine::SceneObject::Create("GameManager");
        Orvex::GResources::Initalize();
        auto output = std::make_unique<Capture>();
        capture = output.get();
        audio::Mixer::Current().SetOutput(std::move(output));
    }

    void TearDown() override {
        world.reset();
        audio::Mixer::Current().SetOutput(nullptr);
        Orvex::AssetBundleManager::ResetInstance();
        Orvex::GResources::onInitalizeFinish.RemoveAllListeners();
        engine::Settings::SetCurrent(nullptr);
    }

    // The manager as start-up adds it; the switches are read from the store now.
    Orvex::SoundManager& Make() {
        return engine::SceneObject::Find("GameManager")->AddComponent<Orvex::SoundManager>();
    }

    static std::string Key(const std::string& name) {
        return engine::AssetKeyOf(std::string(Orvex::SoundManager::kSoundFolder) + name);
    }
    Orvex::AssetResourceObject* Record(const std::string& name) {
        return Orvex::AssetBundleManager::Me().FindAssetResource(Key(name));
    }
    // Holders counted on the clip; -1 while it was never requested.
    int Count(const std::string& name) {
        auto* record = Record(name);
        return record ? record->refCount() : -1;
    }

    // Runs frames without moving the clock until every named clip has finished loading, then a
    // few more so that every waiting callback has run. Each frame first waits for the bundle
    // opens started before it, so a load takes the same few frames in every run.
    void Await(const std::vector<std::string>& names) {
        auto done = [&] {
            for (const auto& n : names)
                if (!Record(n) || !Record(n)->loaded()) return false;
            return true;
        };
        for (int frame = 0; frame < kLoadFrames && !done(); ++frame) world->RunFrames(1, 0.0);
        ASSERT_TRUE(done()) << "the clips never loaded";
        world->RunFrames(3, 0.0);
    }
    // More frames than any load of these packages takes (a handful).
    static constexpr int kLoadFrames = 20;

    // Loads a clip the way another holder does and counts that holder in.
    void HoldElsewhere(const std::string& name) {
        Orvex::GResources::LoadAssetAsync(std::string(Orvex::SoundManager::kSoundFolder) + name,
                                          Orvex::AssetLoadCallbck{});
        Await({name});
        ASSERT_GE(Orvex::GResources::AddReferenceCount(
                      std::string(Orvex::SoundManager::kSoundFolder) + name),
                  1);
    }

    // Moves the manual clock on by `seconds` in frames of 50 ms.
    void Play(double seconds) { world->RunFrames(static_cast<int>(seconds / 0.05 + 0.5), 0.05); }

    // Whether the music source plays the clip `name`.
    static bool MusicIs(Orvex::SoundManager& m, const std::string& name) {
        auto* s = m.musicSource();
        return s && s->IsPlaying() && s->Clip() && s->Clip()->Name() == name;
    }
};

}  // namespace sound_test
