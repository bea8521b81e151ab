#include "networking/RemotePlayerProxy.h"

#include "engine/text/Text.h"

namespace Zor::Networking {

bool RemotePlayerProxy::TryFind(std::string_view playerId, RemotePlayerProxy*& proxy) {
  proxy = nullptr;
  if (engine::IsBlank(playerId)) return false;
  for (RemotePlayerProxy* candidate : engine::FindObjectsOfType<RemotePlayerProxy>(true)) {
    if (candidate->PlayerId() == playerId) proxy = candidate;  // creation order: the last one is the newest
  }
  return proxy != nullptr;
}

}  // namespace Zor::Networking
