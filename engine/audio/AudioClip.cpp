/*
 * Builds clips from a size, from WAV bytes or from a resource path, and copies samples into and
 * out of their interleaved buffer. The factories log and return null when they fail. A file found
 * by path is decoded through FromWav and then registered under that path.
 */
#include "engine/audio/AudioClip.h"

#include "engine/audio/WavReader.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace engine {

AudioClip::AudioClip(Key, std::string name, int lengthSamples, int channels, int frequency)
    : Asset(std::move(name)), samples_(lengthSamples), channels_(channels), frequency_(frequency) {
  // Both factors are widened before the multiplication, so the product is not computed in int.
  data_.assign(static_cast<std::size_t>(lengthSamples) * static_cast<std::size_t>(channels), 0.0f);
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int lengthSamples, int channels, int frequency) {
  if (lengthSamples <= 0 || channels <= 0 || frequency <= 0) {
    Log::Error("AudioClip: cannot create '" + name + "' with length " + std::to_string(lengthSamples) + ", " +
               std::to_string(channels) + " channels at " + std::to_string(frequency) + " Hz");
    return nullptr;
  }
  return std::make_shared<AudioClip>(Key{}, std::move(name), lengthSamples, channels, frequency);
}

std::shared_ptr<AudioClip> AudioClip::FromWav(std::string name, std::string_view bytes) {
  WavData wav;
  std::string error;
  if (!WavReader::Decode(bytes, wav, error)) {
    Log::Warning("AudioClip: cannot read '" + name + "': " + error);
    return nullptr;
  }
  if (wav.frames() <= 0) {
    Log::Warning("AudioClip: '" + name + "' holds no samples");
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>(Key{}, std::move(name), wav.frames(), wav.channels, wav.frequency);
  // The silent buffer made by the constructor gives way to the decoded samples.
  clip->data_ = std::move(wav.samples);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::Load(std::string_view path) {
  auto obj = Resources::LoadObject(path);
  if (!obj) {
    Log::Warning("AudioClip: no clip at '" + std::string(path) + "'");
    return nullptr;
  }
  // An already registered clip is returned as it is; otherwise the object must be a raw file still
  // to be decoded.
  if (auto clip = std::dynamic_pointer_cast<AudioClip>(obj)) return clip;
  auto file = std::dynamic_pointer_cast<TextAsset>(obj);
  if (!file) {
    Log::Warning("AudioClip: the asset at '" + std::string(path) + "' is not a clip");
    return nullptr;
  }
  auto clip = FromWav(file->name(), file->bytes());
  // The next load of this path finds the clip itself. A failed decode is not registered.
  if (clip) Resources::RegisterAsset(std::string(path), clip);
  return clip;
}

bool AudioClip::GetData(std::vector<float>& data, int offsetSamples) const {
  if (offsetSamples < 0 || offsetSamples >= samples_ || data_.empty()) return false;
  // The offset counts frames, so in a stereo clip frame 2 starts at index 4.
  std::size_t at = static_cast<std::size_t>(offsetSamples) * channels_;
  for (float& v : data) {
    v = data_[at];
    if (++at == data_.size()) at = 0;
  }
  return true;
}

bool AudioClip::SetData(const std::vector<float>& data, int offsetSamples) {
  if (offsetSamples < 0 || offsetSamples >= samples_ || data_.empty()) return false;
  std::size_t at = static_cast<std::size_t>(offsetSamples) * channels_;
  for (float v : data) {
    data_[at] = v;
    // Input longer than the clip goes round again, and the later values overwrite the earlier
    // ones.
    if (++at == data_.size()) at = 0;
  }
  return true;
}

}  // namespace engine
