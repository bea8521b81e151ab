#pragma once
// LootRelay: what the loot components share about the match relay: the online test, the local player id and finding
// the relay transport (an editor-set component when it implements the transport, else the first scene component
// that does). Main thread only.
#include <string>

#include "engine/core/Engine.h"
#include "networking/INetworkTransport.h"

namespace Zor::Inventory {

class LootRelay {
 public:
  /// True when the hosted-auth session is signed in and the match room holds a match.
  static bool IsOnlineMatch();
  /// The signed-in user id (the player id on the relay); empty when signed out.
  static const std::string& LocalUserId();
  /// `preferred` when it implements the transport, else the first component of the scene that does, else null.
  static Networking::INetworkTransport* FindTransport(engine::Component* preferred);
  /// True when the transport is set and its connection is open.
  static bool IsConnected(const engine::Ref<Networking::INetworkTransport>& transport);

  LootRelay() = delete;
};

}  // namespace Zor::Inventory
