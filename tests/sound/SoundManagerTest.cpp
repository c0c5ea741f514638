// The sound manager: switches, the two sources, and how it counts itself in and out of clips.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "SoundTestSupport.h"
#include "platform/engine/Log.h"
#include "src/core/Error.h"
#include "src/util/Util.h"

namespace {

using Orvex::GResources;
using Orvex::SoundManager;
using Orvex::Util;
using sound_test::SoundFixture;

// Adds nothing of its own; world and helpers such as Make, Await and Count are inherited.
class SoundManagerTest : public SoundFixture {};

TEST_F(SoundManagerTest, SwitchesStartFromTheStoreAndTheSourcesSitUnderGlobalGenerator) {
    struct Case {
        std::optional<int> stored;  // none: never stored
        bool on;
    };
    // The row without a stored value must stay first: the loop never clears the store, so once a
    // later row has written the keys they are no longer absent. The rule is not "non-zero means
    // on", since -1 is on and 2 is off.
    const Case cases[] = {{std::nullopt, true}, {1, true}, {-1, true}, {0, false}, {2, false}};
    for (const Case& c : cases) {
        if (c.stored) {
            Util::SetInt("isMusicOpen", *c.stored);
            Util::SetInt("isVoiceOpen", *c.stored);
        }
        // Each row needs a new manager, because the switches are read from the store when it
        // starts.
        auto& host = engine::SceneObject::Create("host");
        auto& m = host.AddComponent<SoundManager>();
        const std::string label = c.stored ? std::to_string(*c.stored) : "absent";
        EXPECT_EQ(m.isMusicOpen(), c.on) << label;
        EXPECT_EQ(m.isVoiceOpen(), c.on) << label;
        for (auto* source : {m.musicSource(), m.uiSource()}) {
            ASSERT_NE(source, nullptr);
            EXPECT_EQ(source->Mute(), !c.on) << label;
            EXPECT_FALSE(source->PlayOnAwake());
            EXPECT_EQ(source->Rolloff(), audio::RolloffMode::Linear);
            EXPECT_FLOAT_EQ(source->Volume(), 0.5f);
            EXPECT_EQ(source->GetTransform().Parent(),
                      &engine::SceneObject::Find("GlobalGenerator")->GetTransform());
        }
        EXPECT_EQ(m.musicSource()->GetSceneObject().Name(), "Audio_0");
        EXPECT_EQ(m.uiSource()->GetSceneObject().Name(), "Audio_1");
        // The sources belong to GlobalGenerator, not to the manager.
        engine::Handle<audio::AudioSource> music(m.musicSource());
        world->DestroyImmediate(host);
        // The handle was taken while the host still existed. A plain pointer would stay non-null
        // even if the source had been destroyed with it.
        EXPECT_TRUE(music);
    }
}

TEST_F(SoundManagerTest, WithoutGlobalGeneratorTheManagerCannotStart) {
    world->DestroyImmediate(*engine::SceneObject::Find("GlobalGenerator"));
    // The two sources are placed under that object, so without it starting is an error and not a
    // manager without sound.
    EXPECT_THROW(Make(), Orvex::Error);
}

TEST_F(SoundManagerTest, AStoredZeroStartsMutedAndOnlyRemembersTheNameUntilMusicIsSwitchedOn) {
    Util::SetInt("isMusicOpen", 0);
    auto& m = Make();
    EXPECT_FALSE(m.isMusicOpen());
    EXPECT_TRUE(m.musicSource()->Mute());
    m.PlayMusic("Theme");
    EXPECT_EQ(m.lastMusicName(), "Theme");
    EXPECT_EQ(Record("Theme"), nullptr) << "nothing may be loaded while music is off";
    // Time passes here to show that no late load starts the music while the switch is off.
    Play(0.5);
    EXPECT_FALSE(m.musicSource()->IsPlaying());

    // Switching on requests the remembered name. The clip is not loaded yet, so it has to be
    // awaited before the source can be checked.
    m.isMusicOpen(true);
    Await({"Theme"});
    EXPECT_FALSE(m.musicSource()->Mute());
    EXPECT_TRUE(MusicIs(m, "Theme"));
    EXPECT_TRUE(m.musicSource()->Loop());
    EXPECT_EQ(m.musicSource()->PlayTime(), 0.0);
    EXPECT_EQ(m.lastMusicPath(), Key("Theme"));
    EXPECT_EQ(Count("Theme"), 1);
}

TEST_F(SoundManagerTest, SwitchingMusicOffAndOnNeverTakesAnotherHoldersCount) {
    HoldElsewhere("Theme");
    auto& m = Make();
    m.PlayMusic("Theme");
    Await({"Theme"});
    // One count belongs to the other holder and one to the manager.
    ASSERT_EQ(Count("Theme"), 2);

    m.isMusicOpen(false);
    EXPECT_TRUE(m.musicSource()->Mute());
    EXPECT_FALSE(m.musicSource()->IsPlaying());
    EXPECT_EQ(m.musicSource()->Clip(), nullptr);
    EXPECT_EQ(Count("Theme"), 1);
    // The path goes together with the count and is emptied when the count is given back. The name
    // stays, because switching music on again resumes from it.
    EXPECT_EQ(m.lastMusicPath(), "");
    EXPECT_EQ(m.lastMusicName(), "Theme");

    // The ClearMusic inside the resume finds nothing left to count out.
    m.isMusicOpen(true);
    EXPECT_EQ(Count("Theme"), 2);  // loaded already: it arrives at once
    EXPECT_TRUE(MusicIs(m, "Theme"));

    // With the manager as the only holder the count goes to 0 and back to 1, never below.
    GResources::DecReferenceCount(std::string(SoundManager::kSoundFolder) + "Theme");
    // The other holder's count has just been dropped, which takes 2 down to 1, so switching off
    // now gives back the last one.
    m.isMusicOpen(false);
    EXPECT_EQ(Count("Theme"), 0);
    m.isMusicOpen(true);
    EXPECT_EQ(Count("Theme"), 1);
    m.isMusicOpen(false);
    // Music is already off and its count returned, so clearing must leave 0 and not go to -1.
    // Unlike the switch, it also forgets the name.
    m.ClearMusic();
    EXPECT_EQ(Count("Theme"), 0);
    EXPECT_EQ(m.lastMusicName(), "");
}

TEST_F(SoundManagerTest, StopMusicThenClearMusicCountsOutOnce) {
    HoldElsewhere("Theme");
    auto& m = Make();
    m.PlayMusic("Theme");
    Await({"Theme"});
    m.StopMusic();
    // StopMusic has returned the manager's count, 2 to 1. Closing afterwards must not return it
    // again, or the clip would reach 0 while the other holder still uses it.
    EXPECT_EQ(Count("Theme"), 1);
    m.CloseMusic();
    EXPECT_EQ(Count("Theme"), 1) << "the other holder's count was taken";
    EXPECT_EQ(m.lastMusicName(), "");
    // Nothing to resume after CloseMusic.
    m.isMusicOpen(false);
    m.isMusicOpen(true);
    EXPECT_FALSE(m.musicSource()->IsPlaying());
    EXPECT_EQ(Count("Theme"), 1);
}

TEST_F(SoundManagerTest, PlayMusicWithTheNamePlayingRestartsItAndAnotherNameReplacesIt) {
    auto& m = Make();
    m.PlayMusic("Theme");
    Await({"Theme"});
    Play(0.5);
    EXPECT_NEAR(m.musicSource()->PlayTime(), 0.5, 0.06);
    m.PlayMusic("Theme");
    // The same name goes back to the start without a second count; another name hands the count
    // over, with Theme going to 0 and Other to 1.
    EXPECT_EQ(m.musicSource()->PlayTime(), 0.0);
    EXPECT_EQ(Count("Theme"), 1);

    m.PlayMusic("Other");
    Await({"Other"});
    EXPECT_TRUE(MusicIs(m, "Other"));
    EXPECT_EQ(Count("Theme"), 0);
    EXPECT_EQ(Count("Other"), 1);
    EXPECT_EQ(m.lastMusicPath(), Key("Other"));
    m.PlayMusic("");
    EXPECT_TRUE(MusicIs(m, "Other")) << "an empty name does nothing";
}

TEST_F(SoundManagerTest, OverlappingLoadsOnlyTheLatestRequestPlaysAndCountsIn) {
    auto& m = Make();
    // Both still loading: the older arrives first.
    m.PlayMusic("Theme");
    m.PlayMusic("Other");
    Await({"Theme", "Other"});
    EXPECT_TRUE(MusicIs(m, "Other"));
    // Theme did arrive, but a newer request had replaced it, so its answer is dropped without
    // counting in.
    EXPECT_EQ(Count("Theme"), 0);
    EXPECT_EQ(Count("Other"), 1);

    // The newer answers at once (loaded already); the older arrives later and must not
    // override it.
    m.PlayMusic("Boss");
    m.PlayMusic("Other");
    EXPECT_TRUE(MusicIs(m, "Other"));
    Await({"Boss"});
    EXPECT_TRUE(MusicIs(m, "Other"));
    EXPECT_EQ(Count("Boss"), 0);
    // Asking again for the clip already held must not raise its count to 2.
    EXPECT_EQ(Count("Other"), 1);
    EXPECT_EQ(m.lastMusicPath(), Key("Other"));
}

TEST_F(SoundManagerTest, MusicThatArrivesAfterItWasStoppedNeitherPlaysNorCounts) {
    auto& m = Make();
    m.PlayMusic("Theme");
    // The request is still loading when music goes off. Its answer must be ignored when it comes,
    // or a muted manager would hold a count.
    m.isMusicOpen(false);
    Await({"Theme"});
    EXPECT_FALSE(m.musicSource()->IsPlaying());
    EXPECT_EQ(Count("Theme"), 0);
    EXPECT_EQ(m.lastMusicPath(), "");

    m.PlayMusic("Other");  // only remembered: music is off
    m.isMusicOpen(true);
    // Switching on has just requested the remembered name, and clearing withdraws that request
    // before the clip arrives.
    m.ClearMusic();
    Await({"Other"});
    EXPECT_FALSE(m.musicSource()->IsPlaying());
    EXPECT_EQ(Count("Other"), 0);
}

TEST_F(SoundManagerTest, TwoVoicesOfOneClipCountInOnceAndANewClipTakesTheCountOver) {
    auto& m = Make();
    m.PlayVoice("Click");
    m.PlayVoice("Click");
    Await({"Click"});
    EXPECT_TRUE(m.uiSource()->IsPlaying());
    // Both requests were made before the clip was loaded, yet the two answers together count once.
    // The manager holds one count per clip, not one per playback.
    EXPECT_EQ(Count("Click"), 1);
    m.PlayVoice("Click");
    EXPECT_EQ(Count("Click"), 1);
    EXPECT_EQ(m.voicePath(), Key("Click"));

    m.PlayVoice("Other");
    Await({"Other"});
    // Click is given back as Other is taken, so the voice source holds a single clip's count at a
    // time.
    EXPECT_EQ(Count("Click"), 0);
    EXPECT_EQ(Count("Other"), 1);
    EXPECT_EQ(m.voicePath(), Key("Other"));
}

TEST_F(SoundManagerTest, AfterStopVoiceTheSameClipCountsInAgainAndNothingCountsOutTwice) {
    HoldElsewhere("Click");
    auto& m = Make();
    m.PlayVoice("Click");
    Await({"Click"});
    // One for the other holder and one for the manager, so taking one too many would show as 0
    // below.
    ASSERT_EQ(Count("Click"), 2);
    m.StopVoice();
    EXPECT_FALSE(m.uiSource()->IsPlaying());
    EXPECT_EQ(Count("Click"), 1);
    EXPECT_EQ(m.voicePath(), "");
    // With voicePath empty there is no count left to return, so this second call must change
    // nothing.
    m.StopVoice();
    EXPECT_EQ(Count("Click"), 1) << "a second StopVoice took the other holder's count";

    // Heard again, so held again.
    m.PlayVoice("Click");
    EXPECT_TRUE(m.uiSource()->IsPlaying());
    EXPECT_EQ(Count("Click"), 2);
    m.PlayVoice("Other");
    Await({"Other"});
    // Replacing the clip returns only the manager's count and leaves the other holder's 1.
    EXPECT_EQ(Count("Click"), 1);
}

TEST_F(SoundManagerTest, VoicesOffPlayNothingAndAVoiceArrivingAfterStopVoiceIsDropped) {
    auto& m = Make();
    m.isVoiceOpen(false);
    EXPECT_TRUE(m.uiSource()->Mute());
    m.PlayVoice("Click");
    // No record means that the clip was not even requested, not merely that it was silent.
    EXPECT_EQ(Record("Click"), nullptr);

    m.isVoiceOpen(true);
    EXPECT_FALSE(m.uiSource()->Mute());
    m.PlayVoice("Click");
    // Stopping also withdraws a voice that is still loading, so its later arrival neither plays
    // nor counts.
    m.StopVoice();
    Await({"Click"});
    EXPECT_FALSE(m.uiSource()->IsPlaying());
    EXPECT_EQ(Count("Click"), 0);
    EXPECT_EQ(m.voicePath(), "");
}

TEST_F(SoundManagerTest, SettingASwitchToItsValueDoesNothing) {
    auto& m = Make();
    m.PlayMusic("Theme");
    m.PlayVoice("Click");
    Await({"Theme", "Click"});
    Play(0.1);
    const double played = m.musicSource()->PlayTime();
    // Without some time played, a restart at 0 would look the same as no restart, and the
    // comparison below would prove nothing.
    ASSERT_GT(played, 0.0);
    m.isMusicOpen(true);
    m.isVoiceOpen(true);
    EXPECT_EQ(m.musicSource()->PlayTime(), played) << "the music restarted";
    EXPECT_TRUE(m.uiSource()->IsPlaying());
    EXPECT_EQ(Count("Theme"), 1);
    EXPECT_EQ(Count("Click"), 1);

    m.isMusicOpen(false);
    m.isVoiceOpen(false);
    m.PlayMusic("Theme");
    // Music is off already, so PlayMusic only stored the name. Switching off again must not count
    // out a second time, which would take Theme from 0 to -1.
    m.isMusicOpen(false);
    EXPECT_FALSE(m.musicSource()->IsPlaying());
    EXPECT_EQ(Count("Theme"), 0);
    EXPECT_EQ(Count("Click"), 0);
}

TEST_F(SoundManagerTest, AnAssetThatIsNoAudioClipOrFailsToLoadPlaysAndCountsNothing) {
    auto& m = Make();
    // Must exist before the requests, so that the errors logged when the asset arrives are
    // captured.
    engine::LogCapture log;
    m.PlayMusic("Note");
    m.PlayVoice("Note");
    Await({"Note"});
    const std::string line =
        "SoundManager: the asset \"assetresources/sound/note.assetbundle\" is not an audio clip";
    const auto errors = log.Texts(engine::LogLevel::Error);
    // The music and the voice request each report the wrong type, hence two equal lines for one
    // asset.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), line), 2) << testing::PrintToString(errors);
    EXPECT_FALSE(m.musicSource()->IsPlaying());
    EXPECT_FALSE(m.uiSource()->IsPlaying());
    EXPECT_EQ(Count("Note"), 0);
    EXPECT_EQ(m.lastMusicPath(), "");
    EXPECT_EQ(m.voicePath(), "");

    m.PlayMusic("Missing");
    Await({"Missing"});
    EXPECT_FALSE(m.musicSource()->IsPlaying());
    EXPECT_EQ(m.lastMusicPath(), "");
    // A failed load leaves the name remembered but no path, since no clip was counted in.
    EXPECT_EQ(m.lastMusicName(), "Missing");
}

TEST_F(SoundManagerTest, ADestroyedManagerIgnoresLateArrivalsAndGivesBackWhatItHeld) {
    auto& early = Make();
    early.PlayMusic("Theme");
    // Not yet loaded: answered in a later frame, never inside the request.
    EXPECT_EQ(Count("Theme"), 0);
    // The manager goes while its request is still loading. The answer that comes later must not
    // use the destroyed component or count on its behalf.
    world->DestroyImmediate(early);
    Await({"Theme"});
    EXPECT_EQ(Count("Theme"), 0);

    auto& holder = Make();
    holder.PlayMusic("Theme");  // loaded: answered at once
    holder.PlayVoice("Click");
    Await({"Click"});
    ASSERT_EQ(Count("Theme"), 1);
    ASSERT_EQ(Count("Click"), 1);
    // Destroying the manager returns the music count and the voice count, each going from 1 to 0;
    // otherwise the clips would stay counted with nobody left to release them.
    world->DestroyImmediate(holder);
    EXPECT_EQ(Count("Theme"), 0);
    EXPECT_EQ(Count("Click"), 0);
}

}  // namespace
