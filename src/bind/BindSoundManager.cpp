/*
 * Exposes SoundManager to scripts as Orvex.SoundManager on top of the Manager base. The two open
 * flags go through lambdas because each reads and writes under one method name, so the call's
 * arguments have to tell getter from setter.
 */
#include "platform/lua/ClassBuilder.h"
#include "src/bind/BindAll.h"
#include "src/sound/SoundManager.h"

namespace Orvex::bind {

void BindSoundManager(lua::Registry& r) {
    lua::ClassBuilder<SoundManager>(r, "Orvex", "SoundManager")
        .Base<::Manager>()
        .Function("PlayVoice", &SoundManager::PlayVoice)
        .Function("PlayMusic", &SoundManager::PlayMusic)
        .Function("CloseMusic", &SoundManager::CloseMusic)
        .Property(
            "isMusicOpen", [](const SoundManager& s) { return s.isMusicOpen(); },
            [](SoundManager& s, bool open) { s.isMusicOpen(open); })
        .Property(
            "isVoiceOpen", [](const SoundManager& s) { return s.isVoiceOpen(); },
            [](SoundManager& s, bool open) { s.isVoiceOpen(open); });
}

}  // namespace Orvex::bind
