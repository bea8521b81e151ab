#pragma once
// AuthorityTrialLook: the combat trial's look area; a drag across it turns the arena's view.
#include "engine/core/Engine.h"
#include "engine/ui/IEventSystemHandler.h"
#include "engine/ui/PointerEventData.h"

namespace Zor::Networking {

class QamAuthorityTrialRuntime;

class AuthorityTrialLook : public engine::Behaviour, public engine::IDragHandler {
  ZOR_COMPONENT(AuthorityTrialLook)
 public:
  void OnDrag(engine::PointerEventData& eventData) override;

  engine::Ref<QamAuthorityTrialRuntime> owner;

  ZOR_FIELDS(owner)
};

}  // namespace Zor::Networking
