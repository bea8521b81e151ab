#pragma once
// engine::AudioClip: sampled sound: frames of interleaved float samples at a frequency. Loaded by resource path
// (a registered AudioClip, or a WAV file under the content root decoded on first load) or created in code. Clips
// are assets held by shared ownership.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"

namespace engine {

class AudioClip final : public Asset {
  struct Key {};

 public:
  AudioClip(Key, std::string name, int lengthSamples, int channels, int frequency);

  /// A silent clip of `lengthSamples` frames; null (with an error) for a non-positive length, channel count or
  /// frequency.
  static std::shared_ptr<AudioClip> Create(std::string name, int lengthSamples, int channels, int frequency);
  /// Loads a clip by resource path; null (with a warning) when missing or not a readable WAV file.
  static std::shared_ptr<AudioClip> Load(std::string_view path);
  /// Decodes WAV bytes into a clip named `name`; null (with a warning) when unreadable.
  static std::shared_ptr<AudioClip> FromWav(std::string name, std::string_view bytes);

  /// Seconds.
  float length() const { return static_cast<float>(samples_) / static_cast<float>(frequency_); }
  /// Frames (samples per channel).
  int samples() const { return samples_; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }

  /// Fills `data` (its size decides how many values) with interleaved samples from frame `offsetSamples`,
  /// wrapping round the end of the clip. False (data untouched) for an offset outside the clip.
  bool GetData(std::vector<float>& data, int offsetSamples) const;
  /// Writes interleaved samples from frame `offsetSamples`, wrapping round the end of the clip. False for an offset
  /// outside the clip.
  bool SetData(const std::vector<float>& data, int offsetSamples);
  /// Every sample (interleaved).
  const std::vector<float>& data() const { return data_; }
  std::string_view TypeName() const override { return "AudioClip"; }

 private:
  int samples_;
  int channels_;
  int frequency_;
  std::vector<float> data_;
};

}  // namespace engine
