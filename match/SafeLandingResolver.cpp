/*
 * Looks up whatever references the scene left unset, then moves the object to the resolved point
 * in a single step.
 */
#include "match/SafeLandingResolver.h"

namespace Zor::BattleRoyale {

void SafeLandingResolver::Awake() {
  if (!resolver) resolver = engine::FindObjectOfType<World::SafeSpawnResolver>();
  if (!controller) controller = GetComponent<engine::CharacterController>();
}

bool SafeLandingResolver::ResolveLanding(const engine::Vector3& desiredWorldPosition) {
  auto* r = resolver.get();
  engine::Vector3 point;
  if (!r || !r->TryResolve(desiredWorldPosition, point)) return false;
  auto* c = controller.get();
  // Remembered so that a controller that was already disabled is not switched on by the move.
  const bool wasEnabled = c && c->enabled();
  if (c) c->SetEnabled(false);
  transform()->SetPosition(point);
  if (c) c->SetEnabled(wasEnabled);
  return true;
}

}  // namespace Zor::BattleRoyale
