#pragma once
// NetworkAuthoritativeCombatDriver: the local player's client of the relay's server-authoritative trial ruleset
// "combat_v1". It turns the player's intents into numbered "combat_input" records (one sequence per op, from 1) and
// applies the relay's "combat_state" to its object: position, health (through PlayerVitals), ammunition, reserve,
// medical kits, the reloading and healing flags and the loot list. Inputs go out only while the transport's socket
// is open and the relay has enabled combat; otherwise they are dropped, their sequence numbers used up.
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "networking/NetworkCombatInput.h"
#include "networking/NetworkServerCombatState.h"
#include "networking/NetworkServerLoot.h"

namespace Zor::Player {
class PlayerVitals;
}

namespace Zor::Networking {

class CloudflareWebSocketTransport;

class NetworkAuthoritativeCombatDriver : public engine::Behaviour {
  ZOR_COMPONENT(NetworkAuthoritativeCombatDriver)
 public:
  static constexpr std::string_view kRuleset = "combat_v1";

  /// Binds to a transport (or none) and the player id the relay knows; re-binding keeps the sequences.
  void Configure(CloudflareWebSocketTransport* value, std::string id);
  /// Sends a "move" with x and z (each clamped to -1 .. 1, not normalised) as the wished world direction.
  void Move(engine::Vector2 input);
  /// Sends a "fire" along `direction`, normalised (zero when its length is 0.00001 or less).
  void Fire(engine::Vector3 direction);
  void Reload();
  void Pickup(const std::string& lootId);
  void Heal();
  /// Applies a relay state: ignored for another ruleset or a version below the last applied one; the loot list is
  /// taken whenever the ruleset matches, the rest only when the state holds the local player.
  void Apply(const NetworkServerCombatState& state);

  const std::string& PlayerId() const { return playerId; }
  /// The last sequence numbers used for "move" and "fire".
  int MoveSequence() const { return moveSequence; }
  int FireSequence() const { return fireSequence; }
  int LastVersion() const { return lastVersion_; }
  int ServerAmmo() const { return serverAmmo_; }
  int ServerReserve() const { return serverReserve_; }
  float ServerHealth() const { return serverHealth_; }
  bool ServerReloading() const { return serverReloading_; }
  bool ServerHealing() const { return serverHealing_; }
  int ServerMedkits() const { return serverMedkits_; }
  const std::vector<NetworkServerLoot>& ServerLoot() const { return serverLoot_; }

  void OnDestroy() override;

 private:
  void Send(NetworkCombatInput input);
  void Unbind();

  engine::Ref<CloudflareWebSocketTransport> transport;
  engine::Ref<Player::PlayerVitals> vitals;
  std::string playerId;
  int moveSequence = 0;
  int fireSequence = 0;
  int reloadSequence = 0;
  int pickupSequence = 0;
  int healSequence = 0;
  int lastVersion_ = -1;
  int serverAmmo_ = 0;
  int serverReserve_ = 0;
  float serverHealth_ = 0.0f;
  bool serverReloading_ = false;
  bool serverHealing_ = false;
  int serverMedkits_ = 0;
  std::vector<NetworkServerLoot> serverLoot_;
  engine::EventToken stateToken_{};
  bool bound_ = false;
};

}  // namespace Zor::Networking
