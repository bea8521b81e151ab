/*
 * Relocates a body by writing its transform directly, then optionally stops its rigid body.
 */
#include "presentation/environment/PlayerTeleport.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Rigidbody.h"

namespace Zor::Presentation {

void PlayerTeleport::MoveTo(engine::Transform& body, const engine::Vector3& position, bool zeroVelocity) {
  // One NaN or infinite component abandons the whole call, so the velocity is not zeroed either.
  if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) return;
  auto* controller = body.gameObject()->GetComponent<engine::CharacterController>();
  // Remembered so that a controller already off before the move stays off.
  const bool wasEnabled = controller && controller->enabled();
  if (controller) controller->SetEnabled(false);
  body.SetPosition(position);
  if (controller) controller->SetEnabled(wasEnabled);
  if (zeroVelocity) {
    if (auto* rb = body.gameObject()->GetComponent<engine::Rigidbody>()) rb->SetVelocity(engine::Vector3::zero());
  }
}

}  // namespace Zor::Presentation
