#pragma once
// engine::AudioSource: plays clips at its object's position. Headless, playback time advances in the frame's
// presentation step with unscaled time times the pitch: a non-looping clip stops at its end, a looping one wraps.
// One-shots play alongside the main clip, each for its clip's length. Every Play and one-shot is recorded with its
// time (see AudioMonitor). A source with play-on-awake plays its clip whenever it is enabled; disabling stops it.
// A source can also play live input: PCM streams (AudioStream) that a producer fills, each heard while the source
// plays, alongside its clip.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioStream.h"
#include "engine/core/Component.h"
#include "engine/math/Vector3.h"

namespace engine {

class AudioListener;

/// How a 3D source fades with distance.
enum class AudioRolloffMode {
  Logarithmic = 0,  ///< minDistance / distance beyond minDistance, silent from maxDistance on
  Linear = 1,       ///< from full at minDistance to silent at maxDistance
  Custom = 2        ///< treated as linear headless
};

/// Where and how sound is heard at one moment: the listener (none: nobody listens), where it is and which way is its
/// right, and the listener's volume and pause. Taken once per mix step.
struct AudioHearing {
  const AudioListener* listener = nullptr;
  Vector3 position;
  Vector3 right{1.0f, 0.0f, 0.0f};
  float volume = 1.0f;
  bool paused = false;
  /// The first enabled listener and the listener settings now.
  static AudioHearing Now();
};

/// A one-shot started on a source.
struct AudioOneShot {
  std::shared_ptr<AudioClip> clip;
  float volumeScale = 1.0f;
  double time = 0.0;       ///< scaled time when it started
  float remaining = 0.0f;  ///< seconds left to play
};

class AudioSource final : public Behaviour {
  ZOR_COMPONENT(AudioSource)

 public:
  /// Plays `clip` once at `position` from a temporary object "One shot audio" (fully 3D), destroyed after the clip's
  /// length. Returns the temporary source (null without a clip).
  static AudioSource* PlayClipAtPoint(std::shared_ptr<AudioClip> clip, const Vector3& position, float volume = 1.0f);

  const std::shared_ptr<AudioClip>& clip() const { return clip_; }
  /// Sets the clip; a playing source stops.
  void SetClip(std::shared_ptr<AudioClip> clip);
  /// 0..1 (1 by default).
  float volume() const { return volume_; }
  void SetVolume(float v);
  /// -3..3 (1 by default); playback speed.
  float pitch() const { return pitch_; }
  void SetPitch(float p);
  bool loop() const { return loop_; }
  void SetLoop(bool v) { loop_ = v; }
  bool mute() const { return mute_; }
  void SetMute(bool v) { mute_ = v; }
  bool playOnAwake() const { return playOnAwake_; }
  void SetPlayOnAwake(bool v) { playOnAwake_ = v; }
  /// 0 (2D) .. 1 (fully 3D).
  float spatialBlend() const { return spatialBlend_; }
  void SetSpatialBlend(float v);
  /// 0 (most important) .. 256 (128 by default).
  int priority() const { return priority_; }
  void SetPriority(int p);
  /// 0..5 (1 by default).
  float dopplerLevel() const { return dopplerLevel_; }
  void SetDopplerLevel(float v);
  /// Degrees of spread of a 3D sound, 0..360.
  float spread() const { return spread_; }
  void SetSpread(float degrees);
  /// -1 (left) .. 1 (right).
  float panStereo() const { return panStereo_; }
  void SetPanStereo(float v);
  AudioRolloffMode rolloffMode() const { return rolloffMode_; }
  void SetRolloffMode(AudioRolloffMode m) { rolloffMode_ = m; }
  /// Full volume within minDistance (1 by default); at least 0.
  float minDistance() const { return minDistance_; }
  void SetMinDistance(float d);
  /// Silent (logarithmic) or fully faded (linear) at maxDistance (500 by default); at least minDistance.
  float maxDistance() const { return maxDistance_; }
  void SetMaxDistance(float d);
  bool ignoreListenerPause() const { return ignoreListenerPause_; }
  void SetIgnoreListenerPause(bool v) { ignoreListenerPause_ = v; }
  bool ignoreListenerVolume() const { return ignoreListenerVolume_; }
  void SetIgnoreListenerVolume(bool v) { ignoreListenerVolume_ = v; }

  /// Adds `stream` to the source's live inputs (a stream already there is not added twice); null removes them all.
  /// While the source plays, each input is heard as it is read (mono, at the source's volume, mute, roll-off and
  /// pan; pitch does not apply), alongside the clip. A stream whose producer has closed it leaves once read out.
  /// While nothing mixes (the mixer is off, the source is muted or inaudible) the source still takes each step's
  /// frames from its inputs and drops them, so a live input never lags.
  void SetInput(std::shared_ptr<AudioStream> stream);
  /// The live inputs, oldest first.
  const std::vector<std::shared_ptr<AudioStream>>& inputs() const { return inputs_; }

  /// Plays the clip from the start (after `delaySeconds`); with live inputs it plays them (with or without a clip);
  /// without a clip and without inputs it warns and does nothing.
  void Play();
  void PlayDelayed(float delaySeconds);
  void Stop();
  /// Pauses the clip (one-shots too); UnPause resumes it.
  void Pause();
  void UnPause();
  /// Plays `clip` once alongside the main clip at volume * volumeScale; recorded with its time.
  void PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1.0f);

  /// True while the clip plays (delay included) or a one-shot is still sounding; false while paused.
  bool isPlaying() const;
  bool isPaused() const { return paused_; }
  /// Seconds into the clip.
  float time() const { return time_; }
  /// Moves the playback position (clamped to the clip).
  void SetTime(float seconds);
  /// Frames into the clip.
  int timeSamples() const;
  /// One-shots started on this source, oldest first (the most recent 64, finished ones included).
  const std::vector<AudioOneShot>& oneShots() const { return oneShots_; }
  /// The volume heard at the listener for a sound of `baseVolume` from this source now: distance attenuation by the
  /// spatial blend, the listener volume and pause, and mute applied.
  float AudibleVolume(float baseVolume) const;

  /// Adds what the source sounds like from its present state into `stereo` (interleaved left/right frames at
  /// `sampleRate`): the clip while playing (after its delay, wrapping when looping), the live inputs and the sounding
  /// one-shots, the clip and one-shots at the pitch, each as loud as `hearing` says (see AudibleVolume), panned; a
  /// sound below 1/65536 is left out. Changes nothing but the inputs' read positions (called by the mixer before
  /// Advance).
  void MixInto(std::span<float> stereo, int sampleRate, const AudioHearing& hearing) const;
  /// One presentation step of `dt` unscaled seconds (called by the engine).
  void Advance(float dt);

  void OnEnable() override;
  void OnDisable() override;

  ZOR_FIELDS(clip_, volume_, pitch_, loop_, mute_, playOnAwake_, spatialBlend_, priority_, dopplerLevel_, spread_,
             panStereo_, rolloffMode_, minDistance_, maxDistance_, ignoreListenerPause_, ignoreListenerVolume_)

 private:
  void Record(const std::shared_ptr<AudioClip>& clip, float volume, bool oneShot);
  /// AudibleVolume as `hearing` hears it.
  float HeardBy(const AudioHearing& hearing, float baseVolume) const;

  std::shared_ptr<AudioClip> clip_;
  float volume_ = 1.0f;
  float pitch_ = 1.0f;
  bool loop_ = false;
  bool mute_ = false;
  bool playOnAwake_ = true;
  float spatialBlend_ = 0.0f;
  int priority_ = 128;
  float dopplerLevel_ = 1.0f;
  float spread_ = 0.0f;
  float panStereo_ = 0.0f;
  AudioRolloffMode rolloffMode_ = AudioRolloffMode::Logarithmic;
  float minDistance_ = 1.0f;
  float maxDistance_ = 500.0f;
  bool ignoreListenerPause_ = false;
  bool ignoreListenerVolume_ = false;

  bool playing_ = false;
  bool paused_ = false;
  float delay_ = 0.0f;
  float time_ = 0.0f;
  std::vector<AudioOneShot> oneShots_;
  bool warnedNoClip_ = false;
  std::vector<std::shared_ptr<AudioStream>> inputs_;
  // Set by MixInto when this step's input frames were taken; Advance drops them otherwise.
  mutable bool inputsMixed_ = false;
  mutable std::vector<float> inputScratch_;
  double inputPending_ = 0.0;  // fraction of an input frame carried to the next unmixed step
};

}  // namespace engine
