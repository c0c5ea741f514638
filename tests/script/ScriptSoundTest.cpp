// Orvex.SoundManager as the scripts see it: the registered members only, the switches as
// variables, and the error for a variable read through a destroyed manager.

#include "ScriptHostSupport.h"
#include "platform/lua/Stack.h"
#include "src/sound/SoundManager.h"

namespace Orvex::test {
namespace {

class ScriptSoundTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        engine::SceneObject::Create("GlobalGenerator");
        AppFacade::Instance().AddManager<SoundManager>(ManagerName::Sound);
        sound = AppFacade::Instance().GetManager<SoundManager>(ManagerName::Sound);
        ASSERT_NE(sound, nullptr);
        Start();
        ::lua::Push(lua->State()->L(), sound);
        lua_setglobal(lua->State()->L(), "sm");
    }
    SoundManager* sound = nullptr;
};

TEST_F(ScriptSoundTest, SwitchesAreVariablesAndOnlyTheRegisteredMembersAreReachable) {
    EXPECT_TRUE(Bool("return sm.isMusicOpen"));
    Run("sm.isMusicOpen = false");
    EXPECT_FALSE(sound->isMusicOpen());
    Run("sm.isVoiceOpen = false");
    EXPECT_FALSE(Bool("return sm.isVoiceOpen"));
    Run("sm:PlayMusic('') sm:PlayVoice('') sm:CloseMusic()");  // an empty name plays nothing
    for (const char* hidden : {"StopMusic", "ClearMusic", "StopVoice", "Init"})
        EXPECT_TRUE(Bool(std::string("return sm.") + hidden + " == nil")) << hidden;
}

TEST_F(ScriptSoundTest, ScriptsSteerTheLevelsPitchPauseAndFades) {
    Run("sm.musicVolume = 0.2 sm.voiceVolume = 2 sm:SetMusicPitch(1.5) sm:SetVoicePitch(0.5)");
    EXPECT_FLOAT_EQ(sound->musicVolume(), 0.2f);
    EXPECT_FLOAT_EQ(sound->musicSource()->Volume(), 0.2f);
    EXPECT_FLOAT_EQ(sound->voiceVolume(), 1.0f);  // clamped
    EXPECT_FLOAT_EQ(sound->musicSource()->Pitch(), 1.5f);
    EXPECT_FLOAT_EQ(sound->uiSource()->Pitch(), 0.5f);
    Run("sm:PauseMusic()");
    EXPECT_TRUE(Bool("return sm.isMusicPaused"));
    Run("sm:ResumeMusic() sm:FadeMusic(0.5, 2)");
    EXPECT_FALSE(sound->isMusicPaused());
    EXPECT_TRUE(sound->musicSource()->IsFading());
    // Nothing plays, so a cross-fade is a plain PlayMusic: the name is remembered.
    Run("sm:CrossFadeMusic('Theme', 1)");
    EXPECT_EQ(sound->lastMusicName(), "Theme");
}

TEST_F(ScriptSoundTest, AVariableReadThroughADestroyedManagerIsTheIndexError) {
    world.DestroyImmediate(*sound);
    EXPECT_NE(ErrorOf("return sm.isMusicOpen").find("attempt to index isMusicOpen on a nil value"),
              std::string::npos);
}

}  // namespace
}  // namespace Orvex::test
