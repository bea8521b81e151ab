#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMonitor.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"

namespace engine {
namespace {
constexpr std::size_t kKeptOneShots = 64;
}  // namespace

AudioSource* AudioSource::PlayClipAtPoint(std::shared_ptr<AudioClip> clip, const Vector3& position, float volume) {
  if (!clip) {
    Log::Warning("AudioSource: PlayClipAtPoint without a clip");
    return nullptr;
  }
  GameObject* go = GameObject::Create("One shot audio");
  go->transform()->SetPosition(position);
  AudioSource* source = go->AddComponent<AudioSource>();
  source->SetPlayOnAwake(false);
  source->SetClip(clip);
  source->SetSpatialBlend(1.0f);
  source->SetVolume(volume);
  source->Play();
  // The object outlives the clip in real time whatever the time scale (Destroy counts scaled time).
  Destroy(go, clip->length() * std::max(Time::timeScale(), 0.01f));
  return source;
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
  if (clip != clip_) {
    playing_ = false;
    paused_ = false;
    time_ = 0.0f;
  }
  clip_ = std::move(clip);
}

void AudioSource::SetVolume(float v) { volume_ = Mathf::Clamp01(v); }
void AudioSource::SetPitch(float p) { pitch_ = Mathf::Clamp(p, -3.0f, 3.0f); }
void AudioSource::SetSpatialBlend(float v) { spatialBlend_ = Mathf::Clamp01(v); }
void AudioSource::SetPriority(int p) { priority_ = std::clamp(p, 0, 256); }
void AudioSource::SetDopplerLevel(float v) { dopplerLevel_ = Mathf::Clamp(v, 0.0f, 5.0f); }
void AudioSource::SetSpread(float degrees) { spread_ = Mathf::Clamp(degrees, 0.0f, 360.0f); }
void AudioSource::SetPanStereo(float v) { panStereo_ = Mathf::Clamp(v, -1.0f, 1.0f); }
void AudioSource::SetMinDistance(float d) {
  minDistance_ = std::max(0.0f, d);
  if (maxDistance_ < minDistance_) maxDistance_ = minDistance_;
}
void AudioSource::SetMaxDistance(float d) { maxDistance_ = std::max(minDistance_, d); }

void AudioSource::OnEnable() {
  AudioSystem::Ensure();
  if (playOnAwake_ && clip_) Play();
}

void AudioSource::OnDisable() {
  playing_ = false;
  paused_ = false;
  for (auto& s : oneShots_) s.remaining = 0.0f;
}

void AudioSource::Play() {
  if (!clip_) {
    if (!warnedNoClip_) {
      warnedNoClip_ = true;
      Log::Warning("AudioSource: '" + gameObject()->name() + "' has no clip to play");
    }
    return;
  }
  if (!isActiveAndEnabled()) {
    Log::Warning("AudioSource: cannot play on the disabled or inactive '" + gameObject()->name() + "'");
    return;
  }
  AudioSystem::Ensure();
  playing_ = true;
  paused_ = false;
  delay_ = 0.0f;
  time_ = pitch_ < 0.0f ? clip_->length() : 0.0f;
  Record(clip_, mute_ ? 0.0f : volume_, false);
}

void AudioSource::PlayDelayed(float delaySeconds) {
  Play();
  if (playing_) delay_ = std::max(0.0f, delaySeconds);
}

void AudioSource::Stop() {
  playing_ = false;
  paused_ = false;
  delay_ = 0.0f;
  time_ = 0.0f;
  for (auto& s : oneShots_) s.remaining = 0.0f;
}

void AudioSource::Pause() {
  if (isPlaying()) paused_ = true;
}

void AudioSource::UnPause() { paused_ = false; }

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale) {
  if (!clip) {
    Log::Warning("AudioSource: PlayOneShot without a clip on '" + gameObject()->name() + "'");
    return;
  }
  if (!isActiveAndEnabled()) {
    Log::Warning("AudioSource: cannot play a one-shot on the disabled or inactive '" + gameObject()->name() + "'");
    return;
  }
  AudioSystem::Ensure();
  const float scale = std::max(0.0f, volumeScale);
  oneShots_.push_back({clip, scale, Time::timeAsDouble(), clip->length()});
  if (oneShots_.size() > kKeptOneShots) oneShots_.erase(oneShots_.begin());
  Record(clip, mute_ ? 0.0f : volume_ * scale, true);
}

bool AudioSource::isPlaying() const {
  if (paused_) return false;
  if (playing_) return true;
  return std::any_of(oneShots_.begin(), oneShots_.end(), [](const AudioOneShot& s) { return s.remaining > 0.0f; });
}

void AudioSource::SetTime(float seconds) { time_ = clip_ ? Mathf::Clamp(seconds, 0.0f, clip_->length()) : 0.0f; }

int AudioSource::timeSamples() const {
  if (!clip_) return 0;
  return std::min(clip_->samples() - 1, static_cast<int>(time_ * static_cast<float>(clip_->frequency())));
}

float AudioSource::AudibleVolume(float baseVolume) const {
  if (mute_) return 0.0f;
  if (AudioListener::pause() && !ignoreListenerPause_) return 0.0f;
  AudioListener* listener = AudioListener::Find();
  if (!listener) return 0.0f;  // nobody listens
  float gain = baseVolume;
  if (!ignoreListenerVolume_) gain *= AudioListener::volume();
  if (spatialBlend_ > 0.0f) {
    const float d = Vector3::Distance(transform()->position(), listener->transform()->position());
    float attenuation;
    if (d <= minDistance_) {
      attenuation = 1.0f;
    } else if (rolloffMode_ == AudioRolloffMode::Logarithmic) {
      attenuation = d >= maxDistance_ ? 0.0f : minDistance_ / d;
    } else {
      const float span = maxDistance_ - minDistance_;
      attenuation = span <= 0.0f ? 0.0f : Mathf::Clamp01(1.0f - (d - minDistance_) / span);
    }
    gain *= (1.0f - spatialBlend_) + spatialBlend_ * attenuation;
  }
  return gain;
}

void AudioSource::Record(const std::shared_ptr<AudioClip>& clip, float volume, bool oneShot) {
  AudioPlayRecord r;
  r.source = Ref<AudioSource>(this);
  r.clip = clip;
  r.clipName = clip ? clip->name() : std::string();
  r.oneShot = oneShot;
  r.time = Time::timeAsDouble();
  r.frame = Time::frameCount();
  r.position = transform()->position();
  r.volume = volume;
  r.pitch = pitch_;
  r.spatialBlend = spatialBlend_;
  r.audibleVolume = AudibleVolume(volume);
  AudioMonitor::Record(std::move(r));
}

void AudioSource::Advance(float dt) {
  if (paused_ || dt <= 0.0f) return;
  if (AudioListener::pause() && !ignoreListenerPause_) return;
  const float step = dt * Mathf::Abs(pitch_);
  for (auto& s : oneShots_) s.remaining = std::max(0.0f, s.remaining - step);
  if (!playing_ || !clip_) return;
  float left = dt;
  if (delay_ > 0.0f) {
    const float used = std::min(delay_, left);
    delay_ -= used;
    left -= used;
    if (left <= 0.0f) return;
  }
  const float length = clip_->length();
  const float move = left * pitch_;
  time_ += move;
  if (time_ >= length || time_ < 0.0f) {
    if (loop_ && length > 0.0f) {
      time_ = time_ - std::floor(time_ / length) * length;
    } else {
      playing_ = false;
      time_ = 0.0f;
    }
  }
}

}  // namespace engine
