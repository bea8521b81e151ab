#pragma once
// engine::AudioMonitor: what the (headless) audio engine played in this application, in order: every Play and
// one-shot with its clip, time, place and loudness. Tests read it; a device backend would play the same events.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"

namespace engine {

class AudioClip;
class AudioSource;

/// One sound started.
struct AudioPlayRecord {
  Ref<AudioSource> source;  ///< the source (null once destroyed)
  std::shared_ptr<AudioClip> clip;
  std::string clipName;
  bool oneShot = false;  ///< PlayOneShot (else Play)
  double time = 0.0;     ///< scaled time when it started
  int frame = 0;         ///< frame count when it started
  Vector3 position;      ///< the source's world position
  float volume = 0.0f;   ///< the source's volume times the one-shot's scale (0 when muted)
  float pitch = 1.0f;
  float spatialBlend = 0.0f;
  float audibleVolume = 0.0f;  ///< as heard at the listener (distance, listener volume and pause applied)
};

class AudioMonitor {
 public:
  /// Every sound started, oldest first.
  static const std::vector<AudioPlayRecord>& played();
  /// Sounds started with a clip of this name.
  static std::vector<AudioPlayRecord> PlayedClip(std::string_view clipName);
  /// Forgets the records.
  static void Clear();
  /// Adds a record (called by audio sources).
  static void Record(AudioPlayRecord record);
};

}  // namespace engine
