/*
 * Places the camera in LateUpdate, once the frame's Updates have moved the target, so the map does
 * not trail a frame behind.
 */
#include "hud/MiniMapFollower.h"

#include "engine/math/Quaternion.h"

namespace Zor::Hud {

void MiniMapFollower::LateUpdate() {
  engine::Transform* followed = target.get();
  if (!followed) return;
  const float yaw = rotateWithTarget ? followed->eulerAngles().y : 0.0f;
  transform()->SetPositionAndRotation(followed->position() + engine::Vector3(0.0f, height, 0.0f),
                                      engine::Quaternion::Euler(90.0f, yaw, 0.0f));
}

}  // namespace Zor::Hud
