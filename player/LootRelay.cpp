/*
 * Answers the loot code's questions about the relay from static session and match state and a
 * scene search; it keeps no state itself.
 */
#include "player/LootRelay.h"

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"

namespace Zor::Inventory {

bool LootRelay::IsOnlineMatch() {
  return Backend::SupabaseSession::IsSignedIn() && Backend::MatchRoomState::HasMatch();
}

const std::string& LootRelay::LocalUserId() { return Backend::SupabaseSession::UserId(); }

Networking::INetworkTransport* LootRelay::FindTransport(engine::Component* preferred) {
  // A null or unrelated component casts to null and falls through to the scene search.
  if (auto* own = dynamic_cast<Networking::INetworkTransport*>(preferred)) return own;
  return engine::FindObjectOfType<Networking::INetworkTransport>();
}

bool LootRelay::IsConnected(const engine::Ref<Networking::INetworkTransport>& transport) {
  Networking::INetworkTransport* t = transport.get();
  return t != nullptr && t->IsConnected();
}

}  // namespace Zor::Inventory
