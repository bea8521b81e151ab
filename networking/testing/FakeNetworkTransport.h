#pragma once
// FakeNetworkTransport: an in-memory INetworkTransport component for tests. Every send is recorded (only while
// `connected`, as a real transport drops sends when not connected); every received-record event is a public event
// the test raises as the relay would (declared by ZOR_NETWORK_TRANSPORT_EVENTS: SnapshotReceived, ...). Connect and
// Disconnect only switch `connected` (Connect to `acceptConnections`: false plays a relay that does not answer) and
// count the calls.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "networking/INetworkTransport.h"
#include "networking/NetworkAppearanceEvent.h"
#include "networking/NetworkBotAuthorityEvent.h"
#include "networking/NetworkDamageEvent.h"
#include "networking/NetworkEliminationEvent.h"
#include "networking/NetworkFireEvent.h"
#include "networking/NetworkLootClaimEvent.h"
#include "networking/NetworkLootDropEvent.h"
#include "networking/NetworkMatchState.h"
#include "networking/NetworkPlayerSnapshot.h"
#include "networking/NetworkSeatEvent.h"
#include "networking/NetworkThrowableDetonateEvent.h"
#include "networking/NetworkThrowableEvent.h"
#include "networking/NetworkTransportEvents.h"
#include "networking/NetworkVehicleSnapshot.h"
#include "networking/NetworkWorldState.h"
#include "networking/NetworkZoneProbe.h"

namespace Zor::Networking::testing {

class FakeNetworkTransport : public engine::Behaviour, public INetworkTransport {
  ZOR_COMPONENT(FakeNetworkTransport)
 public:
  /// The relay's decision on a claim, raised to every LootClaimReceived subscriber.
  void AnswerClaim(std::string_view playerId, std::string_view lootId, bool accepted) {
    NetworkLootClaimEvent answer;
    answer.playerId = std::string(playerId);
    answer.lootId = std::string(lootId);
    answer.accepted = accepted;
    LootClaimReceived.Raise(answer);
  }

  bool IsConnected() const override { return connected; }

  void Connect(std::string_view matchId, std::string_view playerId) override {
    ++connectCalls;
    lastMatchId = std::string(matchId);
    lastPlayerId = std::string(playerId);
    connected = acceptConnections;
  }
  void Disconnect() override {
    ++disconnectCalls;
    connected = false;
  }

  ZOR_NETWORK_TRANSPORT_EVENTS

#define ZOR_FAKE_SEND(Name, Record, list)    \
  void Name(const Record& record) override { \
    if (connected) list.push_back(record);   \
  }
  ZOR_FAKE_SEND(SendSnapshot, NetworkPlayerSnapshot, snapshots)
  ZOR_FAKE_SEND(SendBotSnapshot, NetworkPlayerSnapshot, botSnapshots)
  ZOR_FAKE_SEND(SendFire, NetworkFireEvent, fires)
  ZOR_FAKE_SEND(SendDamage, NetworkDamageEvent, damages)
  ZOR_FAKE_SEND(SendThrowable, NetworkThrowableEvent, throwables)
  ZOR_FAKE_SEND(SendThrowableDetonate, NetworkThrowableDetonateEvent, detonations)
  ZOR_FAKE_SEND(SendBotDamage, NetworkDamageEvent, botDamages)
  ZOR_FAKE_SEND(SendZoneProbe, NetworkZoneProbe, zoneProbes)
  ZOR_FAKE_SEND(SendVehicle, NetworkVehicleSnapshot, vehicles)
  ZOR_FAKE_SEND(SendSeat, NetworkSeatEvent, seats)
  ZOR_FAKE_SEND(SendLootClaim, NetworkLootClaimEvent, lootClaims)
  ZOR_FAKE_SEND(SendLootDrop, NetworkLootDropEvent, lootDrops)
  ZOR_FAKE_SEND(SendAppearance, NetworkAppearanceEvent, appearances)
#undef ZOR_FAKE_SEND

  bool connected = false;
  bool acceptConnections = true;  ///< what Connect makes of `connected`
  int connectCalls = 0;
  int disconnectCalls = 0;
  std::string lastMatchId;
  std::string lastPlayerId;

  // What was sent while connected, per message key.
  std::vector<NetworkPlayerSnapshot> snapshots;            ///< "snapshot"
  std::vector<NetworkPlayerSnapshot> botSnapshots;         ///< "bot_snapshot"
  std::vector<NetworkFireEvent> fires;                     ///< "fire"
  std::vector<NetworkDamageEvent> damages;                 ///< "damage"
  std::vector<NetworkThrowableEvent> throwables;           ///< "throwable"
  std::vector<NetworkThrowableDetonateEvent> detonations;  ///< "throwable_detonate"
  std::vector<NetworkDamageEvent> botDamages;              ///< "bot_damage"
  std::vector<NetworkZoneProbe> zoneProbes;                ///< "zone_probe"
  std::vector<NetworkVehicleSnapshot> vehicles;            ///< "vehicle"
  std::vector<NetworkSeatEvent> seats;                     ///< "seat"
  std::vector<NetworkLootClaimEvent> lootClaims;           ///< "loot_claim"
  std::vector<NetworkLootDropEvent> lootDrops;             ///< "loot_drop"
  std::vector<NetworkAppearanceEvent> appearances;         ///< "appearance"

  ZOR_FIELDS()
};

/// A seat event of `player` for `vehicle`.
inline NetworkSeatEvent MakeSeatEvent(std::string_view player, std::string_view vehicle, bool seated, bool accepted) {
  NetworkSeatEvent seat;
  seat.playerId = std::string(player);
  seat.vehicleId = std::string(vehicle);
  seat.seated = seated;
  seat.accepted = accepted;
  return seat;
}

}  // namespace Zor::Networking::testing
