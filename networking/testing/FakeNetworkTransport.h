#pragma once
// FakeNetworkTransport: an in-memory INetworkTransport component for tests. It records what is sent, lets the test
// set the connection state and raise the received records this wave uses; every other member does nothing.
#include <vector>

#include "engine/core/Engine.h"
#include "networking/INetworkTransport.h"
#include "networking/NetworkBotAuthorityEvent.h"
#include "networking/NetworkLootClaimEvent.h"
#include "networking/NetworkLootDropEvent.h"
#include "networking/NetworkZoneProbe.h"

namespace Zor::Networking::testing {

class FakeNetworkTransport : public engine::Behaviour, public INetworkTransport {
  ZOR_COMPONENT(FakeNetworkTransport)
 public:
  bool IsConnected() const override { return connected; }

  engine::EventToken AddSnapshotReceived(Handler<NetworkPlayerSnapshot>) override { return 0; }
  void RemoveSnapshotReceived(engine::EventToken) override {}
  engine::EventToken AddFireReceived(Handler<NetworkFireEvent>) override { return 0; }
  void RemoveFireReceived(engine::EventToken) override {}
  engine::EventToken AddDamageReceived(Handler<NetworkDamageEvent>) override { return 0; }
  void RemoveDamageReceived(engine::EventToken) override {}
  engine::EventToken AddThrowableReceived(Handler<NetworkThrowableEvent>) override { return 0; }
  void RemoveThrowableReceived(engine::EventToken) override {}
  engine::EventToken AddThrowableDetonateReceived(Handler<NetworkThrowableDetonateEvent>) override { return 0; }
  void RemoveThrowableDetonateReceived(engine::EventToken) override {}
  engine::EventToken AddVehicleReceived(Handler<NetworkVehicleSnapshot>) override { return 0; }
  void RemoveVehicleReceived(engine::EventToken) override {}
  engine::EventToken AddSeatReceived(Handler<NetworkSeatEvent>) override { return 0; }
  void RemoveSeatReceived(engine::EventToken) override {}
  engine::EventToken AddLootClaimReceived(Handler<NetworkLootClaimEvent> h) override { return lootClaimed.Add(h); }
  void RemoveLootClaimReceived(engine::EventToken t) override { lootClaimed.Remove(t); }
  engine::EventToken AddLootDropReceived(Handler<NetworkLootDropEvent> h) override { return lootDropped.Add(h); }
  void RemoveLootDropReceived(engine::EventToken t) override { lootDropped.Remove(t); }
  engine::EventToken AddAppearanceReceived(Handler<NetworkAppearanceEvent>) override { return 0; }
  void RemoveAppearanceReceived(engine::EventToken) override {}
  engine::EventToken AddMatchStateReceived(Handler<NetworkMatchState>) override { return 0; }
  void RemoveMatchStateReceived(engine::EventToken) override {}
  engine::EventToken AddEliminationReceived(Handler<NetworkEliminationEvent>) override { return 0; }
  void RemoveEliminationReceived(engine::EventToken) override {}
  engine::EventToken AddBotAuthorityReceived(Handler<NetworkBotAuthorityEvent> h) override {
    return botAuthority.Add(h);
  }
  void RemoveBotAuthorityReceived(engine::EventToken t) override { botAuthority.Remove(t); }
  engine::EventToken AddWorldStateReceived(Handler<NetworkWorldState>) override { return 0; }
  void RemoveWorldStateReceived(engine::EventToken) override {}

  void Connect(std::string_view, std::string_view) override { connected = true; }
  void Disconnect() override { connected = false; }

  void SendSnapshot(const NetworkPlayerSnapshot&) override {}
  void SendBotSnapshot(const NetworkPlayerSnapshot&) override {}
  void SendFire(const NetworkFireEvent&) override {}
  void SendDamage(const NetworkDamageEvent&) override {}
  void SendThrowable(const NetworkThrowableEvent&) override {}
  void SendThrowableDetonate(const NetworkThrowableDetonateEvent&) override {}
  void SendBotDamage(const NetworkDamageEvent&) override {}
  void SendZoneProbe(const NetworkZoneProbe& probe) override {
    if (connected) zoneProbes.push_back(probe);
  }
  void SendVehicle(const NetworkVehicleSnapshot&) override {}
  void SendSeat(const NetworkSeatEvent&) override {}
  void SendLootClaim(const NetworkLootClaimEvent& claim) override {
    if (connected) lootClaims.push_back(claim);
  }
  void SendLootDrop(const NetworkLootDropEvent& drop) override {
    if (connected) lootDrops.push_back(drop);
  }
  void SendAppearance(const NetworkAppearanceEvent&) override {}

  bool connected = false;
  std::vector<NetworkZoneProbe> zoneProbes;
  std::vector<NetworkLootClaimEvent> lootClaims;
  std::vector<NetworkLootDropEvent> lootDrops;
  engine::Event<const NetworkLootClaimEvent&> lootClaimed;
  engine::Event<const NetworkLootDropEvent&> lootDropped;
  engine::Event<const NetworkBotAuthorityEvent&> botAuthority;
};

}  // namespace Zor::Networking::testing
