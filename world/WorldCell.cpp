/*
 * Applies a streaming state to one cell's detail roots, colliders and own object.
 */
#include "world/WorldCell.h"

namespace Zor::World {

void WorldCell::SetState(bool active, bool preloaded) {
  if (engine::GameObject* high = highDetailRoot) high->SetActive(active);
  if (engine::GameObject* low = lowDetailRoot) low->SetActive(preloaded && !active);
  for (const auto& collider : gameplayColliders) {
    if (engine::Collider* c = collider; c && c->enabled() != active) c->SetEnabled(active);
  }
  // Testing both flags keeps an active cell on even when the preload radius is the smaller one.
  gameObject()->SetActive(preloaded || active);
}

}  // namespace Zor::World
