#pragma once
// RemotePlayerProxy: the local stand-in of another human player of an online match, made from the template
// "Network/RemotePlayer". So far it carries the replicated identity and alive state that bots read to find and
// chase remote players, the registry that finds a proxy by player id, and the vehicle seat the seat replication puts
// it on; the snapshot buffer, pose interpolation and elimination presentation come with online play. Main thread
// only (the registry is shared by every proxy and not locked).
#include <string>
#include <string_view>

#include "engine/core/Engine.h"

namespace Zor::Networking {

class RemotePlayerProxy : public engine::Behaviour {
  ZOR_COMPONENT(RemotePlayerProxy)
 public:
  /// The proxy registered under `playerId` whose object still exists; false (and `proxy` null) otherwise.
  static bool TryFind(std::string_view playerId, RemotePlayerProxy*& proxy);

  /// Takes `playerId`, registers the proxy under it (a blank id is not registered; a newer proxy takes an id over)
  /// and remembers the current parent as the one a seat is left for.
  void Initialize(std::string_view playerId);
  /// The networked player id of the player shown.
  const std::string& PlayerId() const { return playerId_; }
  void SetPlayerId(std::string_view value) { playerId_ = std::string(value); }
  /// The replicated alive state (true until the relay reports the player dead).
  bool IsAlive() const { return isAlive_; }
  void SetIsAlive(bool value) { isAlive_ = value; }
  /// Seated with a seat point: parented to it at zero local pose. Otherwise (no seat point, or `seated` false): back
  /// under the parent it had at Initialize, keeping its world pose.
  void SetVehicleSeat(engine::Transform* seatPoint, bool seated);
  /// Whether the proxy sits on a vehicle seat.
  bool Seated() const { return seated_; }

  void OnDestroy() override;

  ZOR_FIELDS()

 private:
  std::string playerId_;
  bool isAlive_ = true;
  bool seated_ = false;
  engine::Ref<engine::Transform> worldParent_;
};

}  // namespace Zor::Networking
