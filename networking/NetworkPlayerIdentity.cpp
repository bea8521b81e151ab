/*
 * Stores a player's id and local flag, and lets a local identity without an id take the session's
 * user id on waking.
 */
#include "networking/NetworkPlayerIdentity.h"

#include "backend/SupabaseSession.h"
#include "engine/text/Text.h"

namespace Zor::Networking {

void NetworkPlayerIdentity::Initialize(std::string_view id, bool isLocal) {
  playerId = std::string(id);
  localPlayer = isLocal;
}

void NetworkPlayerIdentity::Awake() {
  if (localPlayer && engine::IsBlank(playerId)) playerId = Backend::SupabaseSession::UserId();
}

}  // namespace Zor::Networking
