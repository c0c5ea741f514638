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
// A game steers the sound: the level and pitch of each source, pausing and resuming the music,
// fades, and a cross-fade to another music over a second music source ("Audio_2", made on the
// first cross-fade), after which the two music sources trade roles. While the application is in
// the background (a call has taken the sound) both sources are paused, and they go on when it
// is in front again; a source the game had paused itself stays paused.
//
// Main thread only; load arrivals come through the loader's callbacks on the main thread.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/engine/Application.h"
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
    // With `fadeIn` seconds the music rises from silence to musicVolume over that time.
    void PlayMusic(const std::string& name, double fadeIn = 0);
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
    // The music's level (both music sources) and the UI source's, [0, 1]; 0.5 at the start.
    float musicVolume() const { return m_musicVolume; }
    void musicVolume(float value);
    float voiceVolume() const;
    void voiceVolume(float value);
    // The pitch of the music sources and of the UI source (see audio::AudioSource::SetPitch).
    void SetMusicPitch(float pitch);
    void SetVoicePitch(float pitch);
    // Holds the music where it is; ResumeMusic goes on from there.
    void PauseMusic();
    void ResumeMusic();
    bool isMusicPaused() const;
    // Fades the music to `level` (0 to 1, a share of musicVolume) over `seconds`; with
    // `stopAtEnd` the music source stops at the fade's end; the clip's count goes with the next
    // StopMusic, ClearMusic or PlayMusic, as the name stays for them.
    void FadeMusic(float level, double seconds, bool stopAtEnd = false);
    // Plays "AssetResources/Sound/" + name on the other music source, fading it in over
    // `seconds` while the music playing now fades out and stops; with nothing playing, or the
    // music switch off, the same as PlayMusic. The counts follow PlayMusic's: the old clip is
    // counted out when the new one arrives, the new one in.
    void CrossFadeMusic(const std::string& name, double seconds);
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
    // `fade`: seconds of the fade-in, or of the cross-fade when `cross`.
    void OnMusicArrived(std::uint64_t request, const std::string& key, engine::Object* asset,
                        double fade, bool cross);
    void OnLifeEvent(engine::LifeEvent event);
    // Every source the manager made that still exists.
    std::vector<audio::AudioSource*> Sources() const;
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
    engine::Handle<audio::AudioSource> m_otherMusic;  // the cross-fade's second source
    float m_musicVolume = kVolume;
    int m_lifeListener = 0;
    // The sources the background paused (not those the game had paused).
    std::vector<engine::Handle<audio::AudioSource>> m_pausedByBackground;
};

}  // namespace Orvex
