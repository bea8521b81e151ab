/*
 * Drives the receiver end to end on a fake relay: each test raises shots and damage records on the
 * transport's events, then reads the player's health, the log, and the receiver's tallies and
 * inner checks. The fixture pins the UTC clock to kNow, signs in as "me" and puts the vitals and
 * the receiver on one player object. Record stamps are offsets from the clock and must rise per
 * attacker, because a stamp not newer than the attacker's last accepted one is refused before the
 * shot is looked at.
 */
#include "networking/NetworkDamageReceiver.h"

#include <gtest/gtest.h>

#include <string>

#include "backend/SupabaseSession.h"
#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"
#include "networking/testing/FakeNetworkTransport.h"
#include "player/PlayerVitals.h"

namespace Zor::Networking {
namespace {

constexpr double kNow = 1'800'000'000.0;

class NetworkDamageReceiverTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    utcClock().Set(kNow);
    // The third value has to equal the target id that Hit writes, otherwise the records would
    // count as addressed to somebody else.
    Backend::SupabaseSession::Save("token", "refresh", "me");
    relay = engine::GameObject::Create("Relay")->AddComponent<testing::FakeNetworkTransport>().get();
    player = engine::GameObject::Create("Player");
    vitals = player->AddComponent<Player::PlayerVitals>().get();
    receiver = player->AddComponent<NetworkDamageReceiver>().get();
    // The relay and the receiver both exist before this frame, and the first test asserts that the
    // receiver is subscribed after it.
    Step();
  }
  static NetworkDamageEvent Hit(const char* attacker, float damage, engine::Vector3 point, double stamp) {
    NetworkDamageEvent hit;
    hit.attackerId = attacker;
    hit.targetId = "me";
    hit.damage = damage;
    hit.hitPoint = point;
    hit.timestamp = stamp;
    return hit;
  }
  void Fire(const char* shooter, engine::Vector3 origin, engine::Vector3 direction, double stamp = 0.0) {
    NetworkFireEvent fire;
    fire.playerId = shooter;
    fire.origin = origin;
    fire.direction = direction;
    // A stamp of zero stands for the current clock, so a plain Fire pairs with damage stamped
    // within 0.28 s of now.
    fire.timestamp = stamp > 0.0 ? stamp : engine::Time::utcNow();
    relay->FireReceived.Raise(fire);
  }

  testing::FakeNetworkTransport* relay = nullptr;
  engine::GameObject* player = nullptr;
  Player::PlayerVitals* vitals = nullptr;
  NetworkDamageReceiver* receiver = nullptr;
};

TEST_F(NetworkDamageReceiverTest, OnlyDamageBackedByAShotOrDealtByTheRelayIsApplied) {
  ASSERT_TRUE(receiver->IsSubscribed());
  const float full = vitals->Health();
  // Well formed and fresh, but no shot of "enemy" has been seen yet, so it fails with
  // missing_fire.
  relay->DamageReceived.Raise(Hit("enemy", 20, {0, 1, 0}, kNow));
  EXPECT_EQ(vitals->Health(), full);
  EXPECT_TRUE(log().Contains("ZOR Network: rejected damage from enemy (missing_fire)", engine::LogType::Warning));

  Fire("enemy", {0, 1, -20}, {0, 0, 1});
  // The extra millisecond gets past the repeat check, since the refused record before it already
  // used kNow. The hit lies 20 m along the shot's line with no sideways error.
  relay->DamageReceived.Raise(Hit("enemy", 20, {0, 1, 0}, kNow + 0.001));
  EXPECT_FLOAT_EQ(vitals->Health(), full - 20);
  // Seen from the origin the offset is (3, 0, 20), which is 3 m off the line along z and beyond
  // the allowed 1.35 m.
  relay->DamageReceived.Raise(Hit("enemy", 20, {3, 1, 0}, kNow + 0.002));
  EXPECT_FLOAT_EQ(vitals->Health(), full - 20);
  EXPECT_TRUE(log().Contains("(off_ray_hit)"));

  NetworkDamageEvent frag = Hit("someone", 10, {1, 1, 0}, kNow);
  frag.sourceType = "frag";
  frag.sourceId = "grenade-1";
  relay->DamageReceived.Raise(frag);
  relay->DamageReceived.Raise(Hit("zone", 5, {0, 0, 0}, kNow));
  relay->DamageReceived.Raise(Hit("bot:002", 7, {0, 1, 0}, kNow));
  // The total is 20 from the matched shot, 10 from the frag, 5 from the zone and 7 from the bot.
  EXPECT_FLOAT_EQ(vitals->Health(), full - 42) << "frag, zone and bot pass without shots";
  frag.sourceId = " ";
  // A newer stamp keeps the repeat check from refusing the record first, so the blank source id is
  // what decides.
  frag.timestamp = kNow + 0.5;
  relay->DamageReceived.Raise(frag);
  EXPECT_FLOAT_EQ(vitals->Health(), full - 42) << "a frag without its grenade id needs a shot";

  NetworkDamageEvent other = Hit("enemy", 50, {0, 1, 0}, kNow + 0.01);
  other.targetId = "someone-else";
  // Clearing the log makes the warning count below cover just the record for the other target.
  log().Clear();
  relay->DamageReceived.Raise(other);
  EXPECT_FLOAT_EQ(vitals->Health(), full - 42);
  EXPECT_EQ(log().Count(engine::LogType::Warning), 0) << "records for others are dropped silently";

  // The shot fits the damage that follows, so the refusal comes from attacker and target being the
  // same player.
  Fire("me", {0, 1, -20}, {0, 0, 1});
  relay->DamageReceived.Raise(Hit("me", 50, {0, 1, 0}, kNow + 0.02));
  EXPECT_FLOAT_EQ(vitals->Health(), full - 42);

  // Per attacker, what was addressed here: applied or refused (the record for someone else is not counted).
  const auto& tallies = receiver->Tallies();
  ASSERT_EQ(tallies.size(), 5u);
  EXPECT_EQ(tallies.at("enemy").applied, 1);
  // One refusal is the hit without a shot, the other the hit off the line.
  EXPECT_EQ(tallies.at("enemy").refused, 2);
  EXPECT_FLOAT_EQ(tallies.at("enemy").appliedDamage, 20.0f);
  EXPECT_EQ(tallies.at("someone").applied, 1);
  EXPECT_EQ(tallies.at("someone").refused, 1);
  EXPECT_EQ(tallies.at("zone").applied, 1);
  EXPECT_EQ(tallies.at("bot:002").applied, 1);
  EXPECT_EQ(tallies.at("me").refused, 1);
}

TEST_F(NetworkDamageReceiverTest, TheHitIsCheckedAtTheRewoundPositionAtMostPointSevenSecondsBack) {
  // The player stands at z=0 for a second, then at z=10 for a second.
  RunFor(1.0);
  player->transform()->SetPosition({0, 1, 10});
  RunFor(1.0);
  const float full = vitals->Health();
  const double now = engine::Time::utcNow();
  struct Case {
    const char* name;
    double age;
    float z;
    bool applied;
  };
  // The two spots are 10 m apart while the target tolerance never exceeds 5.5 m, so a hit at one
  // spot cannot pass for a player placed at the other. Rewinding the full 1.2 s would reach the
  // old spot and accept the third case; stopping at 0.7 s still finds the player at z=10.
  const Case cases[] = {
      {"0.05 s old at the new spot", 0.05, 10, true},
      {"0.06 s old at the old spot", 0.06, 0, false},
      {"1.2 s old at the old spot: rewound only 0.7 s", 1.2, 0, false},
      {"5 s old at the new spot: rewound only 0.7 s", 5.0, 10, true},
  };
  float expected = full;
  for (const Case& c : cases) {
    const double stamp = now - c.age;
    // Shot and damage share one stamp and the hit lies on the shot's line, which leaves the
    // rewound position to decide the result.
    Fire("enemy", {0, 1, -20}, {0, 0, 1}, stamp);
    relay->DamageReceived.Raise(Hit("enemy", 1, {0, 1, c.z}, stamp));
    if (c.applied) expected -= 1;
    EXPECT_FLOAT_EQ(vitals->Health(), expected) << c.name;
    receiver->Sanitizer().Reset();  // the cases go back in time
  }
}

TEST_F(NetworkDamageReceiverTest, AFloodIsLoggedWithTheEscapedAttackerAndDisablingForgetsEverything) {
  Fire("bad\"guy", {0, 1, -20}, {0, 0, 1});
  // The stamps run from kNow - 0.1 to kNow - 0.07, each newer than the last and within 0.28 s of
  // the shot. No frame runs in between, so all 31 fall into one rate window and the last exceeds
  // its 30.
  for (int i = 0; i < 31; ++i) relay->DamageReceived.Raise(Hit("bad\"guy", 1, {0, 1, 0}, kNow - 0.1 + i * 0.001));
  EXPECT_EQ(log().CountContaining("ZOR Network: excessive damage events rejected from bad\\\"guy"), 1);
  EXPECT_EQ(receiver->Sanitizer().AcceptedCount(), 30);
  receiver->SetEnabled(false);
  EXPECT_FALSE(receiver->IsSubscribed());
  EXPECT_EQ(receiver->Sanitizer().AcceptedCount(), 0);
  EXPECT_EQ(receiver->PositionHistory().Count(), 0);
  EXPECT_TRUE(relay->DamageReceived.empty());
  // No Step follows, so enabling has to subscribe again by itself.
  receiver->SetEnabled(true);
  EXPECT_TRUE(receiver->IsSubscribed());
}

}  // namespace
}  // namespace Zor::Networking
