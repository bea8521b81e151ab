/*
 * Checks who gets the credit for a death. An attacker with a child rifle and a victim with vitals
 * and a damage receiver are built for each test, and a listener on the kill feed bus collects the
 * reported pairs. The tests damage the victim through the receiver or directly through the vitals,
 * then compare the last attacker, the reported pair or the local player's kill count.
 */
#include "player/PlayerDamageable.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/testing/EngineTest.h"
#include "hud/KillFeedBus.h"
#include "match/MatchParticipant.h"
#include "player/PlayerVitals.h"

namespace Zor::Player {
namespace {

using BattleRoyale::MatchParticipant;
using Combat::HitRegion;

struct Kill {
  MatchParticipant* attacker;
  MatchParticipant* victim;
};

class PlayerDamageableTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    attacker = engine::GameObject::Create("A")->AddComponent<MatchParticipant>().get();
    attacker->isLocalPlayer = true;
    // A child object without a participant of its own, so the credit has to be found on the
    // parent.
    rifle = engine::GameObject::Create("Rifle", attacker->transform());
    auto* victimObject = engine::GameObject::Create("V");
    victim = victimObject->AddComponent<MatchParticipant>().get();
    damageable = victimObject->AddComponent<PlayerDamageable>().get();
    // Not added by hand: PlayerDamageable requires PlayerVitals, so adding the receiver brings
    // them along.
    vitals = victimObject->GetComponent<PlayerVitals>();
    Hud::KillFeedBus::KillReported().Add([this](MatchParticipant* a, MatchParticipant* v) { kills.push_back({a, v}); });
  }

  MatchParticipant* attacker = nullptr;
  engine::GameObject* rifle = nullptr;
  MatchParticipant* victim = nullptr;
  PlayerDamageable* damageable = nullptr;
  PlayerVitals* vitals = nullptr;
  std::vector<Kill> kills;
};

// Every road a weapon takes credits the first participant on the source or its parents, and the death reports it.
TEST_F(PlayerDamageableTest, KillIsCreditedToTheAttackerOnEveryRoad) {
  enum class Road { Damageable, VitalsPositional, VitalsRegional };
  for (const Road road : {Road::Damageable, Road::VitalsPositional, Road::VitalsRegional}) {
    SCOPED_TRACE(static_cast<int>(road));
    // One victim dies three times: each road starts from 100 health again, so 150 damage is fatal,
    // and the kill list is emptied so that one entry means one report.
    vitals->RestoreAfterRevive(100.0f);
    kills.clear();
    // Compared with its value before the hit, because the count grows with each pass of the loop.
    const int before = Hud::KillFeedBus::LocalPlayerKills();
    int detailed = 0;
    const auto token = vitals->DamagedDetailed.Add([&](float, engine::Vector3, engine::GameObject*) { ++detailed; });

    const engine::Vector3 point(0, 1.6f, 0), normal(0, 0, 1);
    switch (road) {
      case Road::Damageable:
        damageable->ApplyDamage(150.0f, point, normal, rifle);
        break;
      case Road::VitalsPositional:
        vitals->ApplyDamage(150.0f, point, normal, rifle);
        break;
      case Road::VitalsRegional:
        vitals->ApplyRegionalDamage(150.0f, HitRegion::Head, point, normal, rifle);
        break;
    }
    // The lambda refers to a counter local to this pass, so it has to be removed before the pass
    // ends.
    vitals->DamagedDetailed.Remove(token);

    EXPECT_FALSE(vitals->IsAlive());
    EXPECT_EQ(damageable->LastAttacker(), attacker);
    ASSERT_EQ(kills.size(), 1u);
    EXPECT_EQ(kills[0].attacker, attacker);
    EXPECT_EQ(kills[0].victim, victim);
    EXPECT_EQ(Hud::KillFeedBus::LocalPlayerKills(), before + 1);
    // The vitals' own events are unchanged by the credit: the damage receiver raises no detailed event.
    EXPECT_EQ(detailed, road == Road::Damageable ? 0 : 1);
  }
}

TEST_F(PlayerDamageableTest, SelfDamageAndUnknownSourcesKeepTheLastAttacker) {
  auto* stranger = engine::GameObject::Create("Barrel");
  vitals->ApplyRegionalDamage(10.0f, HitRegion::Leg, engine::Vector3(), engine::Vector3(), nullptr);
  damageable->ApplyDamage(10.0f, engine::Vector3(), engine::Vector3(), stranger);
  EXPECT_EQ(damageable->LastAttacker(), nullptr);

  damageable->ApplyDamage(10.0f, engine::Vector3(), engine::Vector3(), rifle);
  EXPECT_EQ(damageable->LastAttacker(), attacker);
  // The victim's own grenade, a source without a participant and no source at all leave the credit as it was.
  damageable->ApplyDamage(10.0f, engine::Vector3(), engine::Vector3(), victim->gameObject());
  vitals->ApplyDamage(10.0f, engine::Vector3(), engine::Vector3(), stranger);
  // The fatal hit has no source, yet the kill goes to the rifle's owner from the earlier hit: the
  // credit outlives later hits that name nobody.
  damageable->ApplyDamage(100.0f, engine::Vector3(), engine::Vector3(), nullptr);
  EXPECT_EQ(damageable->LastAttacker(), attacker);
  ASSERT_EQ(kills.size(), 1u);
  EXPECT_EQ(kills[0].attacker, attacker);
}

TEST_F(PlayerDamageableTest, DeathWithoutAnyAttackerReportsNone) {
  vitals->ApplyDamage(500.0f);  // area damage: no source
  ASSERT_EQ(kills.size(), 1u);
  EXPECT_EQ(kills[0].attacker, nullptr);
  EXPECT_EQ(kills[0].victim, victim);
  EXPECT_EQ(Hud::KillFeedBus::LocalPlayerKills(), 0);
}

TEST_F(PlayerDamageableTest, DisabledReceiverReportsNothing) {
  damageable->SetEnabled(false);
  // The direct call still reaches the vitals; what stops is the death report, because disabling
  // removed the Died subscription.
  damageable->ApplyDamage(500.0f, engine::Vector3(), engine::Vector3(), rifle);
  EXPECT_FALSE(vitals->IsAlive());
  EXPECT_TRUE(kills.empty());
}

}  // namespace
}  // namespace Zor::Player
