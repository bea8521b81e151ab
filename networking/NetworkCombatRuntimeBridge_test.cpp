/*
 * Checks the combat bridge and its installer by raising weapon events by hand and reading the fire
 * and damage records that a fake relay collected. The bridge wires itself in Update, so a test has
 * to Step after adding it or arming the player before events can reach the relay. Going online,
 * making the relay and arming the player are separate helpers, which lets a test leave one out or
 * delay it.
 */
#include "networking/NetworkCombatRuntimeBridge.h"

#include <gtest/gtest.h>

#include <string>

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"
#include "match/MatchParticipant.h"
#include "networking/NetworkCombatRuntimeInstaller.h"
#include "networking/NetworkDamageReceiver.h"
#include "networking/NetworkPlayerIdentity.h"
#include "networking/NetworkWeaponRelay.h"
#include "networking/testing/FakeNetworkTransport.h"
#include "networking/testing/OnlineMatch.h"
#include "player/HitscanWeapon.h"
#include "player/PlayerInventory.h"
#include "player/PlayerVitals.h"

namespace Zor::Networking {
namespace {

using Combat::HitscanWeapon;

class NetworkCombatRuntimeBridgeTest : public engine::testing::EngineTest {
 protected:
  // Starts the UTC clock from a fixed value, so that record stamps can be compared to the
  // millisecond.
  void SetUp() override {
    EngineTest::SetUp();
    engine::SceneManager::RegisterScene("Match", [] {});
    engine::SceneManager::Boot("Match", {}, {});
    utcClock().Set(1'800'000'000.0);
  }
  static void GoOnline() { testing::GoOnline(); }
  testing::FakeNetworkTransport* MakeRelay() {
    relay = engine::GameObject::Create("Relay")->AddComponent<testing::FakeNetworkTransport>().get();
    relay->connected = true;
    return relay;
  }
  // The local player with its two weapons in the inventory.
  void MakePlayer(bool local = true) {
    // The weapons are created as children of the player, but the inventory does not hold them
    // until Arm is called. This gap lets a test watch the bridge wait for weapons.
    player = engine::GameObject::Create("Player");
    player->AddComponent<Player::PlayerVitals>();
    player->AddComponent<BattleRoyale::MatchParticipant>()->isLocalPlayer = local;
    inventory = player->AddComponent<Inventory::PlayerInventory>().get();
    rifle = engine::GameObject::Create("Rifle", player->transform())->AddComponent<HitscanWeapon>().get();
    pistol = engine::GameObject::Create("Pistol", player->transform())->AddComponent<HitscanWeapon>().get();
  }
  // The rifle becomes the primary weapon, slot 0, and the pistol the secondary, slot 1.
  void Arm() { inventory->ConfigureStarterLoadout(rifle, pistol, 30, 30, 0); }

  testing::FakeNetworkTransport* relay = nullptr;
  engine::GameObject* player = nullptr;
  Inventory::PlayerInventory* inventory = nullptr;
  HitscanWeapon* rifle = nullptr;
  HitscanWeapon* pistol = nullptr;
};

TEST_F(NetworkCombatRuntimeBridgeTest, OfflineTheInstallerAddsNothingAndAHandPlacedBridgeSendsNothing) {
  MakeRelay();
  MakePlayer();
  Arm();
  EXPECT_FALSE(NetworkCombatRuntimeInstaller::EnsureInstalled());
  EXPECT_EQ(player->GetComponent<NetworkCombatRuntimeBridge>(), nullptr);
  // Adding the bridge directly gets past the installer's check, so this exercises the bridge's own
  // online test, which keeps it from binding.
  auto* bridge = player->AddComponent<NetworkCombatRuntimeBridge>().get();
  Step();
  EXPECT_FALSE(bridge->IsWired());
  rifle->ShotFired.Raise({0, 1, 0}, {0, 0, 1});
  rifle->NetworkPlayerHit.Raise("user-2", 30.0f, {0, 1, 5});
  EXPECT_TRUE(relay->fires.empty());
  EXPECT_TRUE(relay->damages.empty());
}

TEST_F(NetworkCombatRuntimeBridgeTest, TheInstallerEquipsTheLocalPlayerAndNeedsOne) {
  GoOnline();
  MakePlayer(false);
  EXPECT_FALSE(NetworkCombatRuntimeInstaller::EnsureInstalled()) << "no local participant";
  // The same player is now marked local, so this flag alone accounts for the different result.
  player->GetComponent<BattleRoyale::MatchParticipant>()->isLocalPlayer = true;
  EXPECT_TRUE(NetworkCombatRuntimeInstaller::EnsureInstalled());
  // The second call finds the bridge in place and still returns true; the count below proves that
  // no second one was added.
  EXPECT_TRUE(NetworkCombatRuntimeInstaller::EnsureInstalled());
  EXPECT_EQ(player->GetComponents<NetworkCombatRuntimeBridge>().size(), 1u);
  // The identity and the receiver are added by the bridge's Awake, which has already run here
  // without a Step.
  auto* identity = player->GetComponent<NetworkPlayerIdentity>();
  ASSERT_NE(identity, nullptr);
  EXPECT_EQ(identity->PlayerId(), "user-1");
  EXPECT_TRUE(identity->IsLocalPlayer());
  EXPECT_NE(player->GetComponent<NetworkDamageReceiver>(), nullptr);
}

TEST_F(NetworkCombatRuntimeBridgeTest, ShotsAndHitsBecomeRelayRecordsWithSlotsAndClamps) {
  GoOnline();
  MakeRelay();
  MakePlayer();
  auto* bridge = player->AddComponent<NetworkCombatRuntimeBridge>().get();
  Step();
  EXPECT_FALSE(bridge->IsWired()) << "weapons come later";
  Arm();
  Step();
  ASSERT_TRUE(bridge->IsWired());

  const double now = engine::Time::utcNow();
  // The direction has length 2 and must arrive with length 1.
  rifle->ShotFired.Raise({0, 1, 0}, {0, 0, 2});
  ASSERT_EQ(relay->fires.size(), 1u);
  EXPECT_EQ(relay->fires[0].playerId, "user-1");
  EXPECT_EQ(relay->fires[0].weaponSlot, 0);
  EXPECT_EQ(relay->fires[0].direction, (engine::Vector3{0, 0, 1}));
  EXPECT_NEAR(relay->fires[0].timestamp, now, 0.001);
  // The slot follows the active weapon, so the switch has to come before the pistol's shot for
  // slot 1 to be reported.
  inventory->SwitchWeapon();
  ASSERT_EQ(inventory->ActiveWeapon(), pistol);
  // A zero direction has no length to divide by and must arrive as zero.
  pistol->ShotFired.Raise({0, 1, 0}, {0, 0, 0});
  ASSERT_EQ(relay->fires.size(), 2u);
  EXPECT_EQ(relay->fires[1].weaponSlot, 1);
  EXPECT_EQ(relay->fires[1].direction, (engine::Vector3{0, 0, 0}));

  struct Case {
    const char* target;
    float damage;
    float sent;  // -1: nothing sent
  };
  // 250 is cut to 200, -4 is raised to 0 and still sent, and 40 passes unchanged. A hit on the
  // player's own id or on a blank id sends nothing, which is why "nothing" is marked -1 and not 0.
  const Case cases[] = {{"user-2", 250, 200}, {"user-2", -4, 0}, {"user-3", 40, 40}, {"user-1", 40, -1},
                        {" ", 40, -1}};
  for (const Case& c : cases) {
    const size_t before = relay->damages.size();
    rifle->NetworkPlayerHit.Raise(c.target, c.damage, {0, 1, 5});
    if (c.sent < 0) {
      EXPECT_EQ(relay->damages.size(), before) << c.target;
      continue;
    }
    ASSERT_EQ(relay->damages.size(), before + 1) << c.target;
    const NetworkDamageEvent& sent = relay->damages.back();
    EXPECT_EQ(sent.damage, c.sent);
    EXPECT_EQ(sent.attackerId, "user-1");
    EXPECT_EQ(sent.targetId, c.target);
    // Weapon hits must leave the source fields empty, because a receiver takes "frag" with a
    // source id as damage decided by the relay.
    EXPECT_TRUE(sent.sourceType.empty() && sent.sourceId.empty());
  }
  // Two hits on user-2 in one millisecond are stamped a millisecond apart, so the receiver keeps both.
  ASSERT_GE(relay->damages.size(), 2u);
  // No frame passes between the cases, so the first record carries the clock time and the second
  // that time plus 0.001. The third goes to "user-3", a different pair, and needs no shift.
  EXPECT_NEAR(relay->damages[1].timestamp - relay->damages[0].timestamp, 0.001, 1e-6);
  EXPECT_NEAR(relay->damages[2].timestamp, now, 0.001) << "another target keeps the clock";

  // The connection is restored before the count is checked, so the unchanged count also shows that
  // no shot was queued for later.
  relay->connected = false;
  rifle->ShotFired.Raise({0, 1, 0}, {0, 0, 1});
  relay->connected = true;
  EXPECT_EQ(relay->fires.size(), 2u) << "shots while disconnected are lost";

  // The step lets the destruction take effect, so that OnDestroy has removed the handlers before
  // the next shot.
  engine::Destroy(bridge);
  Step();
  rifle->ShotFired.Raise({0, 1, 0}, {0, 0, 1});
  EXPECT_EQ(relay->fires.size(), 2u) << "unbound when destroyed";
}

TEST_F(NetworkCombatRuntimeBridgeTest, AWeaponRelayPublishesUnclampedAndStandsBackForTheBridge) {
  GoOnline();
  MakeRelay();
  MakePlayer();
  Arm();
  // Authored relays: their transport is set before they wake (on an inactive object, as a scene build does).
  engine::GameObject* loose = engine::GameObject::Create("Turret");
  // The turret's gun is not in the player's inventory, so the bridge never binds it and its relay
  // is the sole publisher of its hits.
  auto* turretGun = loose->AddComponent<HitscanWeapon>().get();
  for (engine::GameObject* holder : {loose, rifle->gameObject()}) {
    holder->SetActive(false);
    holder->AddComponent<NetworkWeaponRelay>()->transportBehaviour = relay;
    holder->SetActive(true);
  }
  player->AddComponent<NetworkCombatRuntimeBridge>();
  Step();

  turretGun->NetworkPlayerHit.Raise("user-2", 250.0f, {0, 1, 5});
  ASSERT_EQ(relay->damages.size(), 1u);
  // The bridge would have cut this to 200; the weapon relay passes the 250 on as it is.
  EXPECT_EQ(relay->damages[0].damage, 250.0f);
  // Both the bridge and a weapon relay are attached to the rifle's object tree, so a count of 2
  // here would mean that each had published the same shot.
  rifle->ShotFired.Raise({0, 1, 0}, {0, 0, 1});
  EXPECT_EQ(relay->fires.size(), 1u) << "the bridge alone publishes the player's weapon";
}

}  // namespace
}  // namespace Zor::Networking
