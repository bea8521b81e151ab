#pragma once
// ZorAudioRuntime: the persistent, non-spatial sound service of the application. So far it is the instance slot, the
// stored effects switch and the quiet action tap of the touch buttons; nothing installs the service yet, so every
// sound is silent. Its sources, clips, scene binding and the other sounds come with the audio service.
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"

namespace Zor::Audio {

class ZorAudioRuntime : public engine::Behaviour {
  ZOR_COMPONENT(ZorAudioRuntime)
 public:
  /// Volume of the action tap on the effects source.
  static constexpr float kActionTapVolume = 0.22f;

  /// The live service, or empty.
  static engine::Ref<ZorAudioRuntime> Instance();
  /// The stored effects switch: true only when "zor_sfx" holds exactly 1 (1 when absent); read on every call.
  static bool SfxEnabled();
  /// Plays the click clip once at 0.22 on the effects source; nothing without a service, with effects off, or
  /// without the clip or the source.
  static void PlayActionTap();

  /// The first service takes the slot and survives scene changes; a second one destroys its object.
  void Awake() override;
  void OnDestroy() override;

  engine::Ref<engine::AudioSource> effectsSource;  ///< every one-shot plays on it
  std::shared_ptr<engine::AudioClip> clickClip;    ///< the interface click

  ZOR_FIELDS(effectsSource, clickClip)
};

}  // namespace Zor::Audio
