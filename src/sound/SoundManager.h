#pragma once
// Background music and short UI / voice sounds on two audio sources, "Audio_0" (music) and
// "Audio_1" (UI and voice), made under the start scene's "GlobalGenerator". Clips are the assets
// "AssetResources/Sound/<name>" loaded through GResources; the manager counts itself in on the
// music clip it plays and on the last voice clip it played, at most one count on each, so the
// loader never releases a clip that may still be heard. The two switches start from the settings
// store keys "isMusicOpen" and "isVoiceOpen" (1 or absent: on); the manager never writes them.
//
// Loads overlap: only the arrival for the latest music request plays and counts in, and
// StopMusic / ClearMusic / StopVoice also make the arrivals of earlier requests stale, so a clip
// that arrives after the music or voice was stopped neither plays nor counts in.
//
// Main thread only; load arrivals come through the loader's callbacks on the main thread.

#include <array>
#include <cstdint>
#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/engine/Object.h"
#include "src/core/Manager.h"

namespace Orvex {

class SoundManager : public Manager {
public:
    // Where the clips live: PlayMusic("Theme") loads "AssetResources/Sound/Theme".
    static constexpr const char* kSoundFolder = "AssetResources/Sound/";
    static constexpr const char* kMusicKey = "isMusicOpen";
    static constexpr const char* kVoiceKey = "isVoiceOpen";
    // The level both sources start at.
    static constexpr float kVolume = 0.5f;

    // The music switch. Setting a new value mutes or unmutes the music source at once; off
    // stops the music (StopMusic), on restarts the remembered music from its start
    // (PlayMusic of the last name). Setting the current value does nothing.
    bool isMusicOpen() const { return _isMusicOpen; }
    void isMusicOpen(bool value);
    // The voice switch. A new value mutes or unmutes the UI source; off also runs StopVoice.
    bool isVoiceOpen() const { return _isVoiceOpen; }
    void isVoiceOpen(bool value);

    // Plays "AssetResources/Sound/" + name looping on the music source once it has loaded;
    // restarts it when it is the music already playing. An empty name does nothing. The music
    // playing before is cleared first (ClearMusic: its count goes). With the music switch off
    // only the name is remembered. On arrival the manager counts in once on the clip; an
    // arrival that is no longer the latest request, or is not an audio clip, counts nothing.
    void PlayMusic(const std::string& name);
    // Stops the music and counts its clip out (wait 0), keeping the name for a later resume.
    void StopMusic();
    // Stops the music, counts its clip out (wait 0) and forgets it.
    void ClearMusic();
    // The same as ClearMusic.
    void CloseMusic() { ClearMusic(); }
    // Plays "AssetResources/Sound/" + name once on the UI source, overlapping what plays there;
    // nothing while the voice switch is off. On arrival a different clip than the last voice's
    // takes over the manager's voice count (the old one counted out, the new one in); the same
    // clip again counts nothing more.
    void PlayVoice(const std::string& name);
    // Stops the UI source and counts the last voice clip out (wait 0).
    void StopVoice();
    // Makes the two sources under "GlobalGenerator" (run once, when the component is created).
    // Throws Orvex::Error when the scene has no "GlobalGenerator".
    void Init();

    // The asset keys the manager holds a count on, and the last music name (empty: none).
    const std::string& lastMusicPath() const { return _lastMusicPath; }
    const std::string& lastMusicName() const { return _lastMusicName; }
    const std::string& voicePath() const { return _voicePath; }
    // The sources, or null once their scene objects are gone.
    audio::AudioSource* musicSource() const { return _musicSource.Get(); }
    audio::AudioSource* uiSource() const { return _uiSource.Get(); }

    const char* TypeName() const override { return "SoundManager"; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    // Reads a switch: a stored 1, or -1 (never stored), is on; anything else off.
    static bool ReadSwitch(const char* key);
    // The clip behind a loaded asset, or null (logged) when the asset is no audio clip.
    static audio::AudioSource::ClipPtr ClipOf(const std::string& key, engine::Object* asset);
    void OnMusicArrived(std::uint64_t request, const std::string& key, engine::Object* asset);
    void OnVoiceArrived(std::uint64_t request, const std::string& key, engine::Object* asset);

    std::array<engine::Handle<audio::AudioSource>, 2> _sources;
    engine::Handle<audio::AudioSource> _musicSource;
    engine::Handle<audio::AudioSource> _uiSource;
    std::string _lastMusicPath;
    std::string _lastMusicName;
    std::string _voicePath;
    bool _isMusicOpen = true;
    bool _isVoiceOpen = true;
    // Numbers of the latest music request and of the last StopVoice: an arrival carrying an
    // older number is stale.
    std::uint64_t m_musicRequest = 0;
    std::uint64_t m_voiceEpoch = 0;
};

}  // namespace Orvex
