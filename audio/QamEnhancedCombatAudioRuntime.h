#pragma once
// QamEnhancedCombatAudioRuntime: makes other players' gunshots of an online match audible in space. So far it is the
// static event that announces each remote shot played, which nothing raises yet; the pooled 3D sources and the relay
// fire events come with the audio service.
#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"

namespace Zor::Audio {

class QamEnhancedCombatAudioRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamEnhancedCombatAudioRuntime)
 public:
  /// Raised with the shot's origin after each remote player's gunshot that was played.
  static engine::Event<engine::Vector3>& RemoteLoudSoundHeard();

  ZOR_FIELDS()
};

}  // namespace Zor::Audio
