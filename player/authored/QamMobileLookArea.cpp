/*
 * Turns each drag event into the pointer's movement since previous_ and passes it to the runtime
 * as look input.
 */
#include "player/authored/QamMobileLookArea.h"

namespace Zor::BattleRoyale {

void QamMobileLookArea::OnDrag(engine::PointerEventData& eventData) {
  QamVorudodoGameplayRuntime* runtime = target;
  if (!runtime) return;
  const engine::Vector2 delta = eventData.position - previous_;
  previous_ = eventData.position;
  runtime->AddMobileLook(delta);
}

}  // namespace Zor::BattleRoyale
