#pragma once
// INetworkTransport: the match relay as gameplay code sees it. Users take the first scene component that implements
// it. Every event is raised on the main thread. A send on a transport that is not connected does nothing; callers
// test IsConnected first where they must know. Sends are fire-and-forget.
#include <functional>
#include <string_view>

#include "engine/core/Event.h"

namespace Zor::Networking {

struct NetworkPlayerSnapshot;
struct NetworkFireEvent;
struct NetworkDamageEvent;
struct NetworkThrowableEvent;
struct NetworkThrowableDetonateEvent;
struct NetworkVehicleSnapshot;
struct NetworkSeatEvent;
struct NetworkLootClaimEvent;
struct NetworkLootDropEvent;
struct NetworkAppearanceEvent;
struct NetworkMatchState;
struct NetworkEliminationEvent;
struct NetworkBotAuthorityEvent;
struct NetworkWorldState;
struct NetworkZoneProbe;

class INetworkTransport {
 public:
  template <class Record>
  using Handler = std::function<void(const Record&)>;

  virtual ~INetworkTransport() = default;

  /// True while the relay connection is open.
  virtual bool IsConnected() const = 0;

  // Received records; each Add returns a token for the matching Remove.
  /// "snapshot", and each entry of a "snapshot_batch".
  virtual engine::EventToken AddSnapshotReceived(Handler<NetworkPlayerSnapshot> handler) = 0;
  virtual void RemoveSnapshotReceived(engine::EventToken token) = 0;
  /// "fire".
  virtual engine::EventToken AddFireReceived(Handler<NetworkFireEvent> handler) = 0;
  virtual void RemoveFireReceived(engine::EventToken token) = 0;
  /// "damage".
  virtual engine::EventToken AddDamageReceived(Handler<NetworkDamageEvent> handler) = 0;
  virtual void RemoveDamageReceived(engine::EventToken token) = 0;
  /// "throwable".
  virtual engine::EventToken AddThrowableReceived(Handler<NetworkThrowableEvent> handler) = 0;
  virtual void RemoveThrowableReceived(engine::EventToken token) = 0;
  /// "throwable_detonate".
  virtual engine::EventToken AddThrowableDetonateReceived(Handler<NetworkThrowableDetonateEvent> handler) = 0;
  virtual void RemoveThrowableDetonateReceived(engine::EventToken token) = 0;
  /// "vehicle".
  virtual engine::EventToken AddVehicleReceived(Handler<NetworkVehicleSnapshot> handler) = 0;
  virtual void RemoveVehicleReceived(engine::EventToken token) = 0;
  /// "seat".
  virtual engine::EventToken AddSeatReceived(Handler<NetworkSeatEvent> handler) = 0;
  virtual void RemoveSeatReceived(engine::EventToken token) = 0;
  /// "loot_claimed": the relay's decision on a claim.
  virtual engine::EventToken AddLootClaimReceived(Handler<NetworkLootClaimEvent> handler) = 0;
  virtual void RemoveLootClaimReceived(engine::EventToken token) = 0;
  /// "loot_drop".
  virtual engine::EventToken AddLootDropReceived(Handler<NetworkLootDropEvent> handler) = 0;
  virtual void RemoveLootDropReceived(engine::EventToken token) = 0;
  /// "appearance".
  virtual engine::EventToken AddAppearanceReceived(Handler<NetworkAppearanceEvent> handler) = 0;
  virtual void RemoveAppearanceReceived(engine::EventToken token) = 0;
  /// "match_state".
  virtual engine::EventToken AddMatchStateReceived(Handler<NetworkMatchState> handler) = 0;
  virtual void RemoveMatchStateReceived(engine::EventToken token) = 0;
  /// "elimination".
  virtual engine::EventToken AddEliminationReceived(Handler<NetworkEliminationEvent> handler) = 0;
  virtual void RemoveEliminationReceived(engine::EventToken token) = 0;
  /// "bot_authority".
  virtual engine::EventToken AddBotAuthorityReceived(Handler<NetworkBotAuthorityEvent> handler) = 0;
  virtual void RemoveBotAuthorityReceived(engine::EventToken token) = 0;
  /// "world_state".
  virtual engine::EventToken AddWorldStateReceived(Handler<NetworkWorldState> handler) = 0;
  virtual void RemoveWorldStateReceived(engine::EventToken token) = 0;

  /// Opens the connection for a match room; `playerId` is accepted and not used.
  virtual void Connect(std::string_view matchId, std::string_view playerId) = 0;
  /// Closes the connection.
  virtual void Disconnect() = 0;

  // Sends, each under its message key.
  virtual void SendSnapshot(const NetworkPlayerSnapshot& snapshot) = 0;                   ///< "snapshot"
  virtual void SendBotSnapshot(const NetworkPlayerSnapshot& snapshot) = 0;                ///< "bot_snapshot"
  virtual void SendFire(const NetworkFireEvent& fire) = 0;                                ///< "fire"
  virtual void SendDamage(const NetworkDamageEvent& damage) = 0;                          ///< "damage"
  virtual void SendThrowable(const NetworkThrowableEvent& throwable) = 0;                 ///< "throwable"
  virtual void SendThrowableDetonate(const NetworkThrowableDetonateEvent& detonate) = 0;  ///< "throwable_detonate"
  virtual void SendBotDamage(const NetworkDamageEvent& damage) = 0;                       ///< "bot_damage"
  virtual void SendZoneProbe(const NetworkZoneProbe& probe) = 0;                          ///< "zone_probe"
  virtual void SendVehicle(const NetworkVehicleSnapshot& vehicle) = 0;                    ///< "vehicle"
  virtual void SendSeat(const NetworkSeatEvent& seat) = 0;                                ///< "seat"
  virtual void SendLootClaim(const NetworkLootClaimEvent& claim) = 0;                     ///< "loot_claim"
  virtual void SendLootDrop(const NetworkLootDropEvent& drop) = 0;                        ///< "loot_drop"
  virtual void SendAppearance(const NetworkAppearanceEvent& appearance) = 0;              ///< "appearance"
};

}  // namespace Zor::Networking
