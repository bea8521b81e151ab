#pragma once
// QamMobileLookArea: a touch area of the authored battlefield whose drags turn the authored controller's camera by
// the pixels moved since the press or the last drag.
#include "engine/core/Engine.h"
#include "engine/math/Vector2.h"
#include "engine/ui/IEventSystemHandler.h"
#include "engine/ui/PointerEventData.h"
#include "player/authored/QamVorudodoGameplayRuntime.h"

namespace Zor::BattleRoyale {

class QamMobileLookArea : public engine::Behaviour, public engine::IPointerDownHandler, public engine::IDragHandler {
  ZOR_COMPONENT(QamMobileLookArea)
 public:
  /// Sets the controller.
  void Configure(QamVorudodoGameplayRuntime* runtime) { target = runtime; }

  void OnPointerDown(engine::PointerEventData& eventData) override { previous_ = eventData.position; }
  void OnDrag(engine::PointerEventData& eventData) override;

  engine::Ref<QamVorudodoGameplayRuntime> target;

  ZOR_FIELDS(target)

 private:
  engine::Vector2 previous_;
};

}  // namespace Zor::BattleRoyale
