#pragma once
// engine::AudioMixer: the headless mix of what the audio sources play. Off until asked (Enable), so a run that does
// not listen pays nothing. While on, every presentation step renders the enabled sources on active objects (their
// clip when playing, looping or not, at their pitch, and their sounding one-shots) at 48 kHz stereo: each sound at
// the loudness its source's AudibleVolume gives (volume, mute, listener volume and pause, 3D roll-off), panned by
// panStereo and, for 3D sources, by the side of the listener it comes from. The mix goes into a 10 s ring that tests
// read and to taps (a WAV writer, a test probe). Play records (AudioMonitor) say that a sound started; only the mix
// says that a loop already playing was muted or faded. Main thread only.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace engine {

class AudioSource;

class AudioMixer {
 public:
  static constexpr int kSampleRate = 48000;
  static constexpr int kChannels = 2;
  /// Seconds of mix the ring keeps.
  static constexpr int kRingSeconds = 10;

  /// Receives each step's mix: interleaved stereo frames in [-1, 1] (clipped), in order.
  using Tap = std::function<void(std::span<const float> frames)>;

  /// Switches the mix on for the current application (idempotent).
  static void Enable();
  /// Switches it off; the ring and the taps stay.
  static void Disable();
  static bool enabled();

  /// Adds a tap; returns its id (never 0).
  static int AddTap(Tap tap);
  /// Removes a tap by id; unknown ids are ignored.
  static void RemoveTap(int id);

  /// The last `seconds` of mix (at most the ring's 10 s), interleaved stereo, oldest first.
  static std::vector<float> Recent(float seconds);
  /// Frames rendered since the mix was first enabled.
  static std::int64_t framesRendered();

  /// Largest absolute sample.
  static float Peak(std::span<const float> samples);
  /// Root mean square of the samples.
  static float Rms(std::span<const float> samples);
  /// Amplitude of the frequency `hz` in one channel of interleaved samples at `sampleRate` (a single-bin Fourier
  /// measure, Goertzel's): about the amplitude of a sine of that frequency, near 0 for other tones and silence.
  static float ToneLevel(std::span<const float> samples, int channels, int channel, int sampleRate, float hz);

  /// Renders one presentation step of `dt` unscaled seconds from the present state of `sources` (the enabled ones
  /// count; called by the audio system before they advance). Nothing while off.
  static void Step(float dt, std::span<AudioSource* const> sources);
};

}  // namespace engine
