#pragma once
// NetworkPlayerIdentity: marks the root object of a networked player (the local one or a remote one) with its player
// id. Combat code finds it among the parents of whatever it hits and only reads it: an identity that is not local
// and has a non-blank id is a remote player, whom local code never damages.
#include <string>
#include <string_view>

#include "engine/core/Engine.h"

namespace Zor::Networking {

class NetworkPlayerIdentity : public engine::Behaviour {
  ZOR_COMPONENT(NetworkPlayerIdentity)
 public:
  /// The networked player id: the signed-in user id for humans, "bot:" and a number for relayed bots.
  const std::string& PlayerId() const { return playerId; }
  void SetPlayerId(std::string_view value) { playerId = std::string(value); }
  /// Whether this object is the local player.
  bool IsLocalPlayer() const { return localPlayer; }
  /// Sets both fields.
  void Initialize(std::string_view id, bool isLocal);

  /// A local identity with a blank id takes the signed-in user id.
  void Awake() override;

  bool localPlayer = false;  ///< authored: this object is the local player
  std::string playerId;

  ZOR_FIELDS(localPlayer, playerId)
};

}  // namespace Zor::Networking
