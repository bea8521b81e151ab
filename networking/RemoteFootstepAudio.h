#pragma once
// RemoteFootstepAudio: the footstep sounds of a remote player. So far it is the static event announcing each step
// played, which nothing raises yet; the stepping, the clips and the 3D source come with remote player presentation.
#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"

namespace Zor::Networking {

class RemoteFootstepAudio : public engine::Behaviour {
  ZOR_COMPONENT(RemoteFootstepAudio)
  ZOR_DISALLOW_MULTIPLE()
 public:
  /// Raised after each played step: the player's position and its speed (m/s).
  static engine::Event<engine::Vector3, float>& StepEmitted();

  ZOR_FIELDS()
};

}  // namespace Zor::Networking
