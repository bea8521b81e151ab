#pragma once
// RemotePlayerProxy: the local stand-in of another human player of an online match, made from the template
// "Network/RemotePlayer". So far it carries the replicated identity and alive state that bots read to find and
// chase remote players, and a look-up by player id (a search of the scene so far; the registry, the snapshot buffer
// and pose interpolation come with online play).
#include <string>
#include <string_view>

#include "engine/core/Engine.h"

namespace Zor::Networking {

class RemotePlayerProxy : public engine::Behaviour {
  ZOR_COMPONENT(RemotePlayerProxy)
 public:
  /// The proxy of `playerId` (inactive ones included; the newest when several show it) into `proxy`; false, with
  /// `proxy` null, for a blank id or when none exists.
  static bool TryFind(std::string_view playerId, RemotePlayerProxy*& proxy);

  /// The networked player id of the player shown.
  const std::string& PlayerId() const { return playerId_; }
  void SetPlayerId(std::string_view value) { playerId_ = std::string(value); }
  /// The replicated alive state (true until the relay reports the player dead).
  bool IsAlive() const { return isAlive_; }
  void SetIsAlive(bool value) { isAlive_ = value; }

  ZOR_FIELDS()

 private:
  std::string playerId_;
  bool isAlive_ = true;
};

}  // namespace Zor::Networking
