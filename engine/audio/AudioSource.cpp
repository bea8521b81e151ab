/*
 * Turns a source's play state into sound and moves that state on in time. Play, PlayDelayed and
 * PlayOneShot set the state and log a record. In each step MixInto has to run first, adding the
 * source's frames to a stereo buffer from the present state; Advance then moves the clip position,
 * the delay and the one-shots on by the step's time. HeardBy gives the loudness for both the mix
 * and the records. inputsMixed_ links the two halves of a step: it tells Advance whether the live
 * inputs were already read.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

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

/// A clip position kept in float seconds lands a hair off whole frames; within 0.05 of one it is that frame.
double SnapToFrame(double frame) {
  const double whole = std::round(frame);
  // For example, 0.1f seconds at 48 kHz comes to about 4800.00007 and becomes 4800, while 4800.3
  // is a real position between frames and stays.
  return std::fabs(frame - whole) < 0.05 ? whole : frame;
}

/// Adds output frames [first, frames) of `clip` read from clip frame `pos`, `step` clip frames per output frame
/// (linear interpolation; a step of exactly 1 from a whole frame copies), at left and right gains.
void AddClip(const AudioClip& clip, double pos, double step, bool loop, float gl, float gr, float* out,
             std::size_t first, std::size_t frames) {
  const int n = clip.samples();
  const int ch = clip.channels();
  // A step of 0 (pitch 0) would hold one sample for the whole buffer, and the backward case below
  // would divide by it.
  if (n <= 0 || ch <= 0 || step == 0.0) return;
  const float* d = clip.data().data();
  // A mono clip feeds both sides from its one channel; of a clip with more than two, the first two
  // are heard.
  const int right = ch > 1 ? 1 : 0;
  std::size_t i = first;
  if (step == 1.0) {
    // Same rate, pitch 1: no resampling. A position off a whole frame is float drift of the play time; the nearest
    // frame is the one meant.
    auto at = static_cast<long long>(std::llround(pos));
    while (i < frames) {
      if (at < 0 || at >= n) {
        if (!loop) return;
        // Adding n before the second remainder also brings negative positions into range: with n =
        // 4800, 4800 becomes 0 and -1 becomes 4799.
        at = ((at % n) + n) % n;
      }
      // Copies up to the end of the clip or of the buffer, whichever comes first, so the inner
      // loops need no bounds checks.
      const std::size_t count = std::min(frames - i, static_cast<std::size_t>(n - at));
      const float* __restrict src = d + at * ch;
      float* __restrict dst = out + i * 2;
      if (ch == 1) {
        for (std::size_t k = 0; k < count; ++k) {
          dst[2 * k] += src[k] * gl;
          dst[2 * k + 1] += src[k] * gr;
        }
      } else {
        for (std::size_t k = 0; k < count; ++k) {
          dst[2 * k] += src[k * ch] * gl;
          dst[2 * k + 1] += src[k * ch + right] * gr;
        }
      }
      i += count;
      at += static_cast<long long>(count);
    }
    return;
  }
  const double length = static_cast<double>(n);
  while (i < frames) {
    if (pos < 0.0 || pos >= length) {
      if (!loop) return;
      // floor rounds down for negative positions too: with length 4800, -1 becomes 4799.
      pos -= std::floor(pos / length) * length;
    }
    // Frames whose both neighbours lie inside the clip go in one run without further checks; the frame that needs
    // the clip's first frame (a loop's seam) or the last one goes alone below.
    const double room = step > 0.0 ? (length - 1.0 - pos) / step : pos / -step;
    // With length 4800, pos 4790 and step 2, room is 4.5 and the run is 4 frames, the last at 4796
    // with its neighbour 4797. The test against 1 also catches a negative room, past the last
    // whole frame, which must not be cast to an unsigned type.
    std::size_t run = room < 1.0 ? 0 : std::min(frames - i, static_cast<std::size_t>(room));
    if (run > 0 && step > 0.0 && ch == 1) {
      // Forward through a mono clip (the usual case): the position in 32.32 fixed point, so the inner loop is a few
      // integer steps and one multiply-add.
      constexpr double kOne = 4294967296.0;
      // The upper 32 bits are the frame and the lower 32 the fraction: 2.25 gives frame 2 and
      // fraction 0.25. The casts round down, so the run never reads further than room allowed.
      auto at = static_cast<std::uint64_t>(pos * kOne);
      const auto inc = static_cast<std::uint64_t>(step * kOne);
      float* dst = out + i * 2;
      for (std::size_t k = 0; k < run; ++k, at += inc) {
        const auto i0 = static_cast<std::size_t>(at >> 32);
        const float f = static_cast<float>(static_cast<std::uint32_t>(at)) * (1.0f / 4294967296.0f);
        const float a = d[i0];
        const float v = a + (d[i0 + 1] - a) * f;
        dst[2 * k] += v * gl;
        dst[2 * k + 1] += v * gr;
      }
      i += run;
      // Carries on from where the integer position ended, so the next run or seam frame follows
      // without a jump.
      pos = static_cast<double>(at) / kOne;
      continue;
    }
    if (run > 0) {
      float* dst = out + i * 2;
      for (std::size_t k = 0; k < run; ++k) {
        // Worked out from the start of the run, not summed up, so rounding errors do not pile up.
        const double p = pos + step * static_cast<double>(k);
        const auto i0 = static_cast<std::size_t>(p);
        // A backward run can begin at the last frame, where i0 + 1 would read past the data.
        const std::size_t i1 = std::min(i0 + 1, static_cast<std::size_t>(n - 1));
        const auto f = static_cast<float>(p - static_cast<double>(i0));
        const float l0 = d[i0 * ch], r0 = d[i0 * ch + right];
        dst[2 * k] += (l0 + (d[i1 * ch] - l0) * f) * gl;
        dst[2 * k + 1] += (r0 + (d[i1 * ch + right] - r0) * f) * gr;
      }
      i += run;
      pos += step * static_cast<double>(run);
      continue;
    }
    // One frame at the seam: the next frame of a loop is its first.
    const int i0 = std::min(static_cast<int>(pos), n - 1);
    // At 4799.5 of 4800 frames a loop blends frames 4799 and 0 half and half; a clip that does not
    // loop holds its last frame.
    const int i1 = i0 + 1 < n ? i0 + 1 : (loop ? 0 : i0);
    const auto f = static_cast<float>(pos - i0);
    const float l0 = d[i0 * ch], l1 = d[i1 * ch];
    const float r0 = d[i0 * ch + right], r1 = d[i1 * ch + right];
    out[2 * i] += (l0 + (l1 - l0) * f) * gl;
    out[2 * i + 1] += (r0 + (r1 - r0) * f) * gr;
    ++i;
    pos += step;
  }
}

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

// Setting the clip the source already has leaves playback alone. A different one stops the main
// sound, while one-shots sound on.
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
  // Together with SetMaxDistance this keeps the minimum at or below the maximum: with a maximum of
  // 500, a minimum of 600 raises both to 600.
  minDistance_ = std::max(0.0f, d);
  if (maxDistance_ < minDistance_) maxDistance_ = minDistance_;
}
void AudioSource::SetMaxDistance(float d) { maxDistance_ = std::max(minDistance_, d); }

void AudioSource::OnEnable() {
  AudioSystem::Ensure();
  if (playOnAwake_ && clip_) Play();
}

// One-shots are silenced but stay in the list, which is also the history that oneShots() returns.
// The position is kept until the next Play resets it.
void AudioSource::OnDisable() {
  playing_ = false;
  paused_ = false;
  for (auto& s : oneShots_) s.remaining = 0.0f;
}

void AudioSource::SetInput(std::shared_ptr<AudioStream> stream) {
  if (!stream) {
    inputs_.clear();
    return;
  }
  if (std::find(inputs_.begin(), inputs_.end(), stream) == inputs_.end()) inputs_.push_back(std::move(stream));
}

void AudioSource::Play() {
  // Live inputs alone have no length, so Advance does not end this state; it lasts until Stop,
  // disabling or a new clip.
  if (!clip_ && !inputs_.empty()) {
    if (!isActiveAndEnabled()) {
      Log::Warning("AudioSource: cannot play on the disabled or inactive '" + gameObject()->name() + "'");
      return;
    }
    AudioSystem::Ensure();
    playing_ = true;
    paused_ = false;
    delay_ = 0.0f;
    time_ = 0.0f;
    Record(nullptr, mute_ ? 0.0f : volume_, false);
    return;
  }
  if (!clip_) {
    // Warns once per source, so a Play repeated every frame does not flood the log.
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
  // A muted Play is still recorded, with volume 0, because the sound did start.
  Record(clip_, mute_ ? 0.0f : volume_, false);
}

// The delay is set after Play, which clears it, and only if Play was not refused. The record
// carries the time of this call, not the time when the sound begins.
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
  // isPlaying is false for an idle source, so pausing one does nothing and does not hold back a
  // later one-shot.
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
  // The remaining time counts seconds of the clip, not real ones: Advance takes off the step times
  // the pitch's size. On a paused source the one-shot waits for UnPause or Play.
  oneShots_.push_back({clip, scale, Time::timeAsDouble(), clip->length()});
  // Beyond 64 the oldest entry goes, even if it is still sounding.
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
  // At the very end, time times frequency equals the frame count, one past the last valid index,
  // hence the limit.
  return std::min(clip_->samples() - 1, static_cast<int>(time_ * static_cast<float>(clip_->frequency())));
}

AudioHearing AudioHearing::Now() {
  AudioHearing h;
  h.listener = AudioListener::Find();
  if (h.listener) {
    h.position = h.listener->transform()->position();
    h.right = h.listener->transform()->right();
  }
  h.volume = AudioListener::volume();
  h.paused = AudioListener::pause();
  return h;
}

float AudioSource::AudibleVolume(float baseVolume) const { return HeardBy(AudioHearing::Now(), baseVolume); }

// The result is proportional to baseVolume, so MixInto can ask once with 1 and scale it for the
// clip, the inputs and each one-shot.
float AudioSource::HeardBy(const AudioHearing& hearing, float baseVolume) const {
  if (mute_) return 0.0f;
  if (hearing.paused && !ignoreListenerPause_) return 0.0f;
  if (!hearing.listener) return 0.0f;  // nobody listens
  float gain = baseVolume;
  if (!ignoreListenerVolume_) gain *= hearing.volume;
  if (spatialBlend_ > 0.0f) {
    const float d = Vector3::Distance(transform()->position(), hearing.position);
    float attenuation;
    if (d <= minDistance_) {
      attenuation = 1.0f;
    } else if (rolloffMode_ == AudioRolloffMode::Logarithmic) {
      // With a minimum of 1, a distance of 4 gives 0.25. At the maximum the curve does not reach 0
      // by itself, so it is cut there.
      attenuation = d >= maxDistance_ ? 0.0f : minDistance_ / d;
    } else {
      const float span = maxDistance_ - minDistance_;
      // From 1 to 5, a distance of 2 gives 0.75. Equal limits leave no span, and the check keeps
      // it from being a divisor.
      attenuation = span <= 0.0f ? 0.0f : Mathf::Clamp01(1.0f - (d - minDistance_) / span);
    }
    // Only the 3D share fades: blend 0.5 with attenuation 0.2 gives 0.5 + 0.1 = 0.6.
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

void AudioSource::MixInto(std::span<float> stereo, int sampleRate, const AudioHearing& hearing) const {
  if (paused_ || sampleRate <= 0) return;
  if (hearing.paused && !ignoreListenerPause_) return;
  const float heard = HeardBy(hearing, 1.0f);  // listener, roll-off and mute; linear in the volume
  // A sound quieter than half the last step of 16-bit output adds nothing anyone can hear (or a WAV file keeps).
  constexpr float kInaudible = 1.0f / 65536.0f;
  if (heard < kInaudible) return;
  float pan = panStereo_ * (1.0f - spatialBlend_);
  if (spatialBlend_ > 0.0f) {
    const Vector3 toSource = transform()->position() - hearing.position;
    const float distance = toSource.magnitude();
    // A source at the listener's own position has no direction, and dividing by its distance would
    // spoil the pan.
    if (distance > 1e-4f) pan += spatialBlend_ * Vector3::Dot(toSource / distance, hearing.right);
  }
  pan = Mathf::Clamp(pan, -1.0f, 1.0f);
  // Only the far side is turned down: pan 0.25 gives left 0.75 and right 1, and a centred sound is
  // at full gain on both.
  const float left = pan > 0.0f ? 1.0f - pan : 1.0f;
  const float right = pan < 0.0f ? 1.0f + pan : 1.0f;
  const std::size_t frames = stereo.size() / 2;
  const double rate = static_cast<double>(sampleRate);
  if (playing_ && !inputs_.empty() && volume_ * heard >= kInaudible) {
    // Live inputs: each step's frames are read once, here (Advance drops them when nothing mixed).
    inputsMixed_ = true;
    const float gl = volume_ * heard * left, gr = volume_ * heard * right;
    for (const auto& input : inputs_) {
      const double ratio = static_cast<double>(input->sampleRate()) / rate;
      // Reads the input frames that cover this step: 800 output frames at 48 kHz need 400 from a
      // 24 kHz stream. Rounding up covers a part frame at the end.
      const auto wanted = ratio == 1.0 ? frames : static_cast<std::size_t>(std::ceil(static_cast<double>(frames) * ratio));
      inputScratch_.resize(wanted);
      input->Read(inputScratch_.data(), wanted);
      const float* __restrict src = inputScratch_.data();
      float* __restrict dst = stereo.data();
      if (ratio == 1.0) {
        for (std::size_t k = 0; k < frames; ++k) {
          dst[2 * k] += src[k] * gl;
          dst[2 * k + 1] += src[k] * gr;
        }
      } else {
        for (std::size_t k = 0; k < frames; ++k) {
          // Takes the input frame at or before the position, without interpolation; the limit
          // keeps rounding inside what was read.
          const auto at = std::min(wanted - 1, static_cast<std::size_t>(static_cast<double>(k) * ratio));
          dst[2 * k] += src[at] * gl;
          dst[2 * k + 1] += src[at] * gr;
        }
      }
    }
  }
  if (playing_ && clip_ && volume_ * heard >= kInaudible) {
    const float gain = volume_ * heard;
    // Leaves the frames before the delay ends untouched: 0.1 s left at 48 kHz starts the clip at
    // frame 4800, or not in this step if the buffer is shorter.
    const auto first = std::min(frames, static_cast<std::size_t>(static_cast<double>(delay_) * rate));
    const double freq = static_cast<double>(clip_->frequency());
    AddClip(*clip_, SnapToFrame(static_cast<double>(time_) * freq), static_cast<double>(pitch_) * freq / rate, loop_,
            gain * left, gain * right, stereo.data(), first, frames);
  }
  for (const AudioOneShot& shot : oneShots_) {
    if (shot.remaining <= 0.0f || !shot.clip) continue;
    const float gain = volume_ * shot.volumeScale * heard;
    if (gain < kInaudible) continue;
    const double freq = static_cast<double>(shot.clip->frequency());
    // The position follows from what remains: a 0.25 s clip with 0.15 s left is read from 0.1 s.
    const double at = static_cast<double>(shot.clip->length() - shot.remaining) * freq;
    // One-shots run forward even at a negative pitch, at the same speed at which Advance counts
    // them down.
    AddClip(*shot.clip, SnapToFrame(at), std::fabs(pitch_) * freq / rate, false, gain * left, gain * right,
            stereo.data(), 0, frames);
  }
}

void AudioSource::Advance(float dt) {
  // Read and cleared before the early returns, so a mark from this step cannot pass for one of the
  // next.
  const bool mixed = std::exchange(inputsMixed_, false);
  if (paused_ || dt <= 0.0f) return;
  if (AudioListener::pause() && !ignoreListenerPause_) return;
  if (!inputs_.empty()) {
    if (playing_ && !mixed) {
      // Nothing heard this step: the step's frames still leave the inputs.
      for (const auto& input : inputs_) {
        // At 22050 Hz a 1/60 s step is 367.5 frames: 367 are read now, and the half carried over
        // makes it 368 next time.
        const double exact = static_cast<double>(dt) * input->sampleRate() + inputPending_;
        const auto frames = static_cast<std::size_t>(exact);
        inputScratch_.resize(frames);
        if (frames > 0) input->Read(inputScratch_.data(), frames);
      }
      inputPending_ = static_cast<double>(dt) * inputs_.front()->sampleRate() + inputPending_;
      inputPending_ -= std::floor(inputPending_);
    }
    std::erase_if(inputs_, [](const std::shared_ptr<AudioStream>& s) { return s->finished(); });
  }
  // The full step counts here, since the delay below holds back only the main clip.
  const float step = dt * Mathf::Abs(pitch_);
  for (auto& s : oneShots_) s.remaining = std::max(0.0f, s.remaining - step);
  if (!playing_ || !clip_) return;
  float left = dt;
  if (delay_ > 0.0f) {
    const float used = std::min(delay_, left);
    delay_ -= used;
    // With a step of 0.2 s and 0.05 s of delay left, the clip moves on by the other 0.15 s,
    // matching where MixInto placed its start.
    left -= used;
    if (left <= 0.0f) return;
  }
  const float length = clip_->length();
  const float move = left * pitch_;
  time_ += move;
  if (time_ >= length || time_ < 0.0f) {
    if (loop_ && length > 0.0f) {
      // In a 0.1 s loop, 0.13 becomes 0.03 and, playing backward, -0.03 becomes 0.07, so the
      // overshoot is kept and the loop stays in time.
      time_ = time_ - std::floor(time_ / length) * length;
    } else {
      playing_ = false;
      time_ = 0.0f;
    }
  }
}

}  // namespace engine
