/*
 * Sending and receiving are two separate paths here. Sent loot events are appended to public
 * vectors for a test to inspect, while incoming ones start only when the test calls Answer or
 * Deliver, which raise an event synchronously to the handlers added before. Nothing links the two,
 * so a sent claim gets no reply until the test supplies one. The connected flag gates the loot
 * sends alone; subscribing, Answer and Deliver work in either state.
 */
#pragma once
// FakeLootTransport: a relay transport for loot tests. It records the loot claims and drops sent through it and lets
// a test deliver relay answers ("loot_claimed") and drops ("loot_drop") as the relay would, to every subscriber.
#include <vector>

#include "engine/core/Engine.h"
#include "networking/INetworkTransport.h"
#include "networking/NetworkLootClaimEvent.h"
#include "networking/NetworkLootDropEvent.h"

namespace Zor::Testing {

// Being both a Behaviour and an INetworkTransport, it can sit on a game object and still be used
// through the transport interface.
class FakeLootTransport : public engine::Behaviour, public Networking::INetworkTransport {
  ZOR_COMPONENT(FakeLootTransport)
 public:
  using Claim = Networking::NetworkLootClaimEvent;
  using Drop = Networking::NetworkLootDropEvent;

  // Starts true, so a test can send without calling Connect, and may be written directly to
  // simulate a lost link.
  bool connected = true;
  // Holds claims in send order. Disconnecting does not clear it, so a test that reconnects still
  // sees the earlier entries.
  std::vector<Claim> sentClaims;
  std::vector<Drop> sentDrops;

  /// The relay's answer to a claim, to every subscriber.
  void Answer(const std::string& playerId, const std::string& lootId, bool accepted) {
    // Only the three fields below are set; anything else in the event keeps its default value. The
    // ids are not checked against sentClaims, so a test can also answer a claim that was never
    // sent, such as one won by another player.
    Claim answer;
    answer.playerId = playerId;
    answer.lootId = lootId;
    answer.accepted = accepted;
    claims_.Raise(answer);
  }
  /// The relay delivering a drop.
  void Deliver(const Drop& drop) { drops_.Raise(drop); }
  // Adds minus removes: two adds and one remove give 1. A value that does not return to its
  // starting point after teardown means a subscriber did not unsubscribe.
  int ClaimSubscribers() const { return claimSubscribers_; }
  int DropSubscribers() const { return dropSubscribers_; }

  bool IsConnected() const override { return connected; }

  engine::EventToken AddLootClaimReceived(Handler<Claim> handler) override {
    ++claimSubscribers_;
    // The handler is moved into the closure, which keeps it alive after this call returns. The
    // returned token is what the matching remove call needs.
    return claims_.Add([h = std::move(handler)](const Claim& c) { h(c); });
  }
  void RemoveLootClaimReceived(engine::EventToken token) override {
    // The count drops on every call, whatever the token, so it stays accurate only if each add is
    // paired with exactly one remove.
    --claimSubscribers_;
    claims_.Remove(token);
  }
  engine::EventToken AddLootDropReceived(Handler<Drop> handler) override {
    ++dropSubscribers_;
    return drops_.Add([h = std::move(handler)](const Drop& d) { h(d); });
  }
  void RemoveLootDropReceived(engine::EventToken token) override {
    --dropSubscribers_;
    drops_.Remove(token);
  }
  void SendLootClaim(const Claim& claim) override {
    // While disconnected the claim is dropped, not queued, so connecting later does not send it.
    if (connected) sentClaims.push_back(claim);
  }
  void SendLootDrop(const Drop& drop) override {
    if (connected) sentDrops.push_back(drop);
  }

  // Not used by loot.
  engine::EventToken AddSnapshotReceived(Handler<Networking::NetworkPlayerSnapshot>) override { return 0; }
  // The subscriptions in this group discard their handler and return 0, so the matching removes
  // have nothing to undo and ignore the token.
  void RemoveSnapshotReceived(engine::EventToken) override {}
  engine::EventToken AddFireReceived(Handler<Networking::NetworkFireEvent>) override { return 0; }
  void RemoveFireReceived(engine::EventToken) override {}
  engine::EventToken AddDamageReceived(Handler<Networking::NetworkDamageEvent>) override { return 0; }
  void RemoveDamageReceived(engine::EventToken) override {}
  engine::EventToken AddThrowableReceived(Handler<Networking::NetworkThrowableEvent>) override { return 0; }
  void RemoveThrowableReceived(engine::EventToken) override {}
  engine::EventToken AddThrowableDetonateReceived(Handler<Networking::NetworkThrowableDetonateEvent>) override {
    return 0;
  }
  void RemoveThrowableDetonateReceived(engine::EventToken) override {}
  engine::EventToken AddVehicleReceived(Handler<Networking::NetworkVehicleSnapshot>) override { return 0; }
  void RemoveVehicleReceived(engine::EventToken) override {}
  engine::EventToken AddSeatReceived(Handler<Networking::NetworkSeatEvent>) override { return 0; }
  void RemoveSeatReceived(engine::EventToken) override {}
  engine::EventToken AddAppearanceReceived(Handler<Networking::NetworkAppearanceEvent>) override { return 0; }
  void RemoveAppearanceReceived(engine::EventToken) override {}
  engine::EventToken AddMatchStateReceived(Handler<Networking::NetworkMatchState>) override { return 0; }
  void RemoveMatchStateReceived(engine::EventToken) override {}
  engine::EventToken AddEliminationReceived(Handler<Networking::NetworkEliminationEvent>) override { return 0; }
  void RemoveEliminationReceived(engine::EventToken) override {}
  engine::EventToken AddBotAuthorityReceived(Handler<Networking::NetworkBotAuthorityEvent>) override { return 0; }
  void RemoveBotAuthorityReceived(engine::EventToken) override {}
  engine::EventToken AddWorldStateReceived(Handler<Networking::NetworkWorldState>) override { return 0; }
  void RemoveWorldStateReceived(engine::EventToken) override {}
  // Both arguments are ignored and the flag changes at once. Neither this nor Disconnect touches
  // subscriptions or recorded sends.
  void Connect(std::string_view, std::string_view) override { connected = true; }
  void Disconnect() override { connected = false; }
  // This and the sends below leave no record, even while connected, so a test cannot assert on
  // them here.
  void SendSnapshot(const Networking::NetworkPlayerSnapshot&) override {}
  void SendBotSnapshot(const Networking::NetworkPlayerSnapshot&) override {}
  void SendFire(const Networking::NetworkFireEvent&) override {}
  void SendDamage(const Networking::NetworkDamageEvent&) override {}
  void SendThrowable(const Networking::NetworkThrowableEvent&) override {}
  void SendThrowableDetonate(const Networking::NetworkThrowableDetonateEvent&) override {}
  void SendBotDamage(const Networking::NetworkDamageEvent&) override {}
  void SendZoneProbe(const Networking::NetworkZoneProbe&) override {}
  void SendVehicle(const Networking::NetworkVehicleSnapshot&) override {}
  void SendSeat(const Networking::NetworkSeatEvent&) override {}
  void SendAppearance(const Networking::NetworkAppearanceEvent&) override {}

 private:
  engine::Event<const Claim&> claims_;
  engine::Event<const Drop&> drops_;
  int claimSubscribers_ = 0;
  int dropSubscribers_ = 0;
};

}  // namespace Zor::Testing
