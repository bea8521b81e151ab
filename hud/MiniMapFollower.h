#pragma once
// MiniMapFollower: keeps an authored map camera straight above a target after every frame's updates: `height`
// metres up, looking down, turned with the target's heading only when `rotateWithTarget` is set (else facing north).
// Nothing without a target. Only an authored minimap carries it; no code calls it. Main thread only.
#include "engine/core/Engine.h"

namespace Zor::Hud {

class MiniMapFollower : public engine::Behaviour {
  ZOR_COMPONENT(MiniMapFollower)
 public:
  /// Sets the followed transform.
  void SetTarget(engine::Transform* newTarget) { target = newTarget; }

  void LateUpdate() override;

  // Authored values.
  engine::Ref<engine::Transform> target;
  float height = 60.0f;  ///< metres above the target
  bool rotateWithTarget = false;

  ZOR_FIELDS(target, height, rotateWithTarget)
};

}  // namespace Zor::Hud
