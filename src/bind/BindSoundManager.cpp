#include "platform/lua/ClassBuilder.h"
#include "src/bind/BindAll.h"
#include "src/sound/SoundManager.h"

namespace Orvex::bind {

void BindSoundManager(lua::Registry& r) {
    lua::ClassBuilder<SoundManager>(r, "Orvex", "SoundManager")
        .Base<::Manager>()
        .Function("PlayVoice", &SoundManager::PlayVoice)
        .Function("PlayMusic", &SoundManager::PlayMusic, lua::Defaults(0.0))
        .Params("name", "fadeIn")
        .Function("CloseMusic", &SoundManager::CloseMusic)
        .Function("PauseMusic", &SoundManager::PauseMusic)
        .Function("ResumeMusic", &SoundManager::ResumeMusic)
        .Function("FadeMusic", &SoundManager::FadeMusic, lua::Defaults(false))
        .Params("level", "seconds", "stopAtEnd")
        .Function("CrossFadeMusic", &SoundManager::CrossFadeMusic)
        .Params("name", "seconds")
        .Function("SetMusicPitch", &SoundManager::SetMusicPitch)
        .Params("pitch")
        .Function("SetVoicePitch", &SoundManager::SetVoicePitch)
        .Params("pitch")
        .Property("isMusicPaused", [](const SoundManager& s) { return s.isMusicPaused(); })
        .Property(
            "musicVolume", [](const SoundManager& s) { return s.musicVolume(); },
            [](SoundManager& s, float v) { s.musicVolume(v); })
        .Property(
            "voiceVolume", [](const SoundManager& s) { return s.voiceVolume(); },
            [](SoundManager& s, float v) { s.voiceVolume(v); })
        .Property(
            "isMusicOpen", [](const SoundManager& s) { return s.isMusicOpen(); },
            [](SoundManager& s, bool open) { s.isMusicOpen(open); })
        .Property(
            "isVoiceOpen", [](const SoundManager& s) { return s.isVoiceOpen(); },
            [](SoundManager& s, bool open) { s.isVoiceOpen(open); });
}

}  // namespace Orvex::bind
