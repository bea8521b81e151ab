#include "networking/AuthorityTrialLook.h"

#include "networking/QamAuthorityTrialRuntime.h"

namespace Zor::Networking {

void AuthorityTrialLook::OnDrag(engine::PointerEventData& eventData) {
  if (QamAuthorityTrialRuntime* runtime = owner.get()) runtime->Look(eventData.delta);
}

}  // namespace Zor::Networking
