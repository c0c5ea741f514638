#include "src/sound/SoundManager.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/bundle/AudioClip.h"
#include "src/assets/AssetBundleManager.h"
#include "src/assets/GResources.h"
#include "src/core/Error.h"
#include "src/util/Util.h"

namespace Orvex {

bool SoundManager::ReadSwitch(const char* key) {
    std::int32_t stored = Util::GetInt(key);
    if (stored == -1) stored = 1;
    return stored == 1;
}

void SoundManager::Awake() {
    _isMusicOpen = ReadSwitch(kMusicKey);
    _isVoiceOpen = ReadSwitch(kVoiceKey);
    _lastMusicPath.clear();
    _lastMusicName.clear();
    _voicePath.clear();
    _sources = {};
    Init();
    engine::Handle<SoundManager> self(this);
    m_lifeListener = engine::Application::AddLifeListener([self](engine::LifeEvent event) {
        if (SoundManager* manager = self.Get()) manager->OnLifeEvent(event);
    });
}

std::vector<audio::AudioSource*> SoundManager::Sources() const {
    std::vector<audio::AudioSource*> out;
    for (audio::AudioSource* s : {_musicSource.Get(), _uiSource.Get(), m_otherMusic.Get()})
        if (s) out.push_back(s);
    return out;
}

void SoundManager::OnLifeEvent(engine::LifeEvent event) {
    // The sound goes at the first word of the background (a call wants it at once) and comes
    // back once the application is in front again.
    if (event == engine::LifeEvent::WillEnterBackground ||
        event == engine::LifeEvent::DidEnterBackground) {
        for (audio::AudioSource* s : Sources())
            if (!s->IsPaused()) {
                s->Pause();
                m_pausedByBackground.emplace_back(s);
            }
    } else if (event == engine::LifeEvent::DidEnterForeground) {
        for (auto& handle : m_pausedByBackground)
            if (audio::AudioSource* s = handle.Get()) s->UnPause();
        m_pausedByBackground.clear();
    }
}

void SoundManager::musicVolume(float value) {
    m_musicVolume = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    if (audio::AudioSource* s = _musicSource.Get()) s->SetVolume(m_musicVolume);
}

float SoundManager::voiceVolume() const {
    audio::AudioSource* s = _uiSource.Get();
    return s ? s->Volume() : kVolume;
}

void SoundManager::voiceVolume(float value) {
    if (audio::AudioSource* s = _uiSource.Get()) s->SetVolume(value);
}

void SoundManager::SetMusicPitch(float pitch) {
    for (audio::AudioSource* s : {_musicSource.Get(), m_otherMusic.Get()})
        if (s) s->SetPitch(pitch);
}

void SoundManager::SetVoicePitch(float pitch) {
    if (audio::AudioSource* s = _uiSource.Get()) s->SetPitch(pitch);
}

void SoundManager::PauseMusic() {
    if (audio::AudioSource* s = _musicSource.Get()) s->Pause();
}

void SoundManager::ResumeMusic() {
    if (audio::AudioSource* s = _musicSource.Get()) s->UnPause();
}

bool SoundManager::isMusicPaused() const {
    audio::AudioSource* s = _musicSource.Get();
    return s && s->IsPaused();
}

void SoundManager::FadeMusic(float level, double seconds, bool stopAtEnd) {
    const float share = std::isnan(level) ? 0.0f : std::clamp(level, 0.0f, 1.0f);
    if (audio::AudioSource* s = _musicSource.Get())
        s->FadeTo(share * m_musicVolume, seconds, stopAtEnd);
}

void SoundManager::CrossFadeMusic(const std::string& name, double seconds) {
    audio::AudioSource* playing = _musicSource.Get();
    if (name.empty() || !_isMusicOpen || !playing || !playing->IsPlaying() || !(seconds > 0)) {
        PlayMusic(name);
        return;
    }
    const std::uint64_t request = ++m_musicRequest;
    engine::Handle<SoundManager> self(this);
    const std::string music = name;  // NOLINT(performance-unnecessary-copy-initialization)
    GResources::LoadAssetAsync(
        kSoundFolder + music,
        AssetLoadCallbck([self, request, seconds, music](
                             const std::string& key, engine::Object* asset, const Value&, bool) {
            if (SoundManager* manager = self.Get()) {
                if (request != manager->m_musicRequest) return;
                manager->_lastMusicName = music;
                manager->OnMusicArrived(request, key, asset, seconds, true);
            }
        }));
}

void SoundManager::OnDestroy() {
    // The clips this manager counted in are counted out, or they would stay held for good; a
    // load still on its way finds the manager gone and counts nothing.
    if (!_lastMusicPath.empty()) GResources::DecReferenceCount(_lastMusicPath, 0);
    if (!_voicePath.empty()) GResources::DecReferenceCount(_voicePath, 0);
    _lastMusicPath.clear();
    _voicePath.clear();
    // The sources belong to their scene objects; only the references go.
    _sources = {};
    _musicSource = nullptr;
    _uiSource = nullptr;
    m_otherMusic = nullptr;
    engine::Application::RemoveLifeListener(m_lifeListener);
}

void SoundManager::Init() {
    engine::SceneObject* generator = engine::SceneObject::Find("GlobalGenerator");
    if (!generator) throw Error("SoundManager: the scene has no scene object \"GlobalGenerator\"");
    for (int i = 0; i < 2; ++i) {
        engine::SceneObject& child = engine::SceneObject::Create("Audio_" + std::to_string(i));
        child.GetTransform().SetParent(&generator->GetTransform(), false);
        auto& source = child.AddComponent<audio::AudioSource>();
        source.SetPlayOnAwake(false);
        source.SetRolloff(audio::RolloffMode::Linear);
        source.SetVolume(kVolume);
        _sources[static_cast<std::size_t>(i)] = &source;
    }
    _musicSource = _sources[0];
    _uiSource = _sources[1];
    _musicSource->SetMute(!_isMusicOpen);
    _uiSource->SetMute(!_isVoiceOpen);
}

void SoundManager::isMusicOpen(bool value) {
    if (value == _isMusicOpen) return;
    _isMusicOpen = value;
    if (audio::AudioSource* other = m_otherMusic.Get()) other->SetMute(!value);
    if (audio::AudioSource* source = _musicSource.Get()) {
        source->SetMute(!value);
        if (!value)
            StopMusic();
        else
            PlayMusic(_lastMusicName);
    }
}

void SoundManager::isVoiceOpen(bool value) {
    if (value == _isVoiceOpen) return;
    _isVoiceOpen = value;
    if (audio::AudioSource* source = _uiSource.Get()) {
        source->SetMute(!value);
        if (!value) StopVoice();
    }
}

void SoundManager::PlayMusic(const std::string& name, double fadeIn) {
    if (name.empty()) return;
    // Copied: `name` may be _lastMusicName itself, which ClearMusic empties.
    const std::string music = name;  // NOLINT(performance-unnecessary-copy-initialization)
    if (!_lastMusicName.empty()) ClearMusic();
    _lastMusicName = music;
    if (!_isMusicOpen) return;
    const std::uint64_t request = ++m_musicRequest;
    engine::Handle<SoundManager> self(this);
    GResources::LoadAssetAsync(
        kSoundFolder + music,
        AssetLoadCallbck([self, request, fadeIn](const std::string& key, engine::Object* asset,
                                                 const Value&, bool) {
            if (SoundManager* manager = self.Get())
                manager->OnMusicArrived(request, key, asset, fadeIn, false);
        }));
}

void SoundManager::OnMusicArrived(std::uint64_t request, const std::string& key,
                                  engine::Object* asset, double fade, bool cross) {
    // A later PlayMusic, StopMusic or ClearMusic has replaced this request: counting in here
    // would leak a count, and playing would override the newer request.
    if (request != m_musicRequest) return;
    audio::AudioSource* source = _musicSource.Get();
    if (!source || !asset) return;
    auto clip = ClipOf(key, asset);
    if (!clip) return;
    if (cross) {
        // The music playing fades out on its source and stops; the new one fades in on the
        // other, which becomes the music source.
        if (!m_otherMusic) {
            if (engine::SceneObject* generator = engine::SceneObject::Find("GlobalGenerator")) {
                engine::SceneObject& child = engine::SceneObject::Create("Audio_2");
                child.GetTransform().SetParent(&generator->GetTransform(), false);
                auto& other = child.AddComponent<audio::AudioSource>();
                other.SetPlayOnAwake(false);
                other.SetRolloff(audio::RolloffMode::Linear);
                m_otherMusic = &other;
            }
        }
        audio::AudioSource* next = m_otherMusic.Get();
        if (next) {
            source->FadeTo(0, fade, /*stopAtEnd=*/true);
            if (!_lastMusicPath.empty()) GResources::DecReferenceCount(_lastMusicPath, 0);
            _lastMusicPath.clear();
            next->Stop();
            next->SetMute(!_isMusicOpen);
            next->SetPitch(source->Pitch());
            m_otherMusic = source;
            _musicSource = next;
            _sources[0] = next;
            source = next;
        }
    }
    source->SetClip(std::move(clip));
    source->SetLoop(true);
    // A music that arrives while the application is away waits for its return.
    if (!engine::Application::isInBackground()) {
        source->UnPause();
    } else if (!source->IsPaused()) {
        source->Pause();
        m_pausedByBackground.emplace_back(source);
    }
    if (fade > 0) {
        source->SetVolume(0);
        source->FadeTo(m_musicVolume, fade);
    } else {
        source->SetVolume(m_musicVolume);
    }
    source->Play();
    _lastMusicPath = key;
    GResources::AddReferenceCount(_lastMusicPath);
}

void SoundManager::StopMusic() {
    ++m_musicRequest;
    // A cross-fade's old music too.
    if (audio::AudioSource* other = m_otherMusic.Get()) other->Stop();
    if (audio::AudioSource* source = _musicSource.Get()) {
        source->Stop();
        source->SetClip(nullptr);
    }
    if (!_lastMusicPath.empty()) {
        GResources::DecReferenceCount(_lastMusicPath, 0);
        // Counted out now: a later ClearMusic must not count out again and take another
        // holder's count. The name stays for the resume.
        _lastMusicPath.clear();
    }
}

void SoundManager::ClearMusic() {
    StopMusic();
    _lastMusicName.clear();
}

void SoundManager::PlayVoice(const std::string& name) {
    if (!_isVoiceOpen) return;
    const std::uint64_t epoch = m_voiceEpoch;
    engine::Handle<SoundManager> self(this);
    GResources::LoadAssetAsync(
        kSoundFolder + name,
        AssetLoadCallbck(
            [self, epoch](const std::string& key, engine::Object* asset, const Value&, bool) {
                if (SoundManager* manager = self.Get()) manager->OnVoiceArrived(epoch, key, asset);
            }));
}

void SoundManager::OnVoiceArrived(std::uint64_t request, const std::string& key,
                                  engine::Object* asset) {
    // Requested before the last StopVoice (or before the switch went off): not wanted any more.
    if (request != m_voiceEpoch || !_isVoiceOpen) return;
    audio::AudioSource* source = _uiSource.Get();
    if (!source || !asset) return;
    auto clip = ClipOf(key, asset);
    if (!clip) return;
    source->PlayOneShot(std::move(clip));
    if (key != _voicePath) {
        if (!_voicePath.empty()) GResources::DecReferenceCount(_voicePath, 0);
        GResources::AddReferenceCount(key);
    }
    _voicePath = key;
}

void SoundManager::StopVoice() {
    ++m_voiceEpoch;
    if (audio::AudioSource* source = _uiSource.Get()) {
        source->Stop();
        source->SetClip(nullptr);
    }
    if (!_voicePath.empty()) {
        GResources::DecReferenceCount(_voicePath, 0);
        // Counted out now: the next PlayVoice of the same clip must count in again, and no later
        // call may count this clip out a second time.
        _voicePath.clear();
    }
}

audio::AudioSource::ClipPtr SoundManager::ClipOf(const std::string& key, engine::Object* asset) {
    // The callback lends a plain pointer; the source keeps the clip alive, so take the shared
    // one the loader's record owns.
    std::shared_ptr<engine::AudioClip> clip;
    if (AssetResourceObject* record = AssetBundleManager::Me().FindAssetResource(key);
        record && record->asset().get() == asset)
        clip = std::dynamic_pointer_cast<engine::AudioClip>(record->asset());
    if (!clip) engine::Log::Error("SoundManager: the asset \"" + key + "\" is not an audio clip");
    return clip;
}

}  // namespace Orvex
