/*
 * Tests the health and armour arithmetic and, above all, which events each change raises and in
 * what order. VitalsLog turns the events into text lines, and the tests compare whole sequences,
 * so an extra, missing or misplaced event fails. MakeVitals builds a player with chosen maximums;
 * the table test adds equipment to it. Lethal hits here are expected to kill, not to knock down.
 * Setup steps that raise events run before the log is attached, or are dropped with Take.
 */
#include "player/PlayerVitals.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/testing/EngineTest.h"
#include "player/PlayerEquipment.h"

namespace Zor::Player {
namespace {

using Combat::HitRegion;
using ::testing::ElementsAre;

/// The vitals' (and equipment's) events as lines, in the order raised.
struct VitalsLog {
  std::vector<std::string> lines;
  // The handlers keep a pointer to this log, so it must not be moved or destroyed while the vitals
  // can still raise events.
  void Attach(PlayerVitals& v) {
    // Two decimals hide small float errors, which lets the lines be compared as exact text.
    v.Changed.Add([this](float h, float a) { lines.push_back(fmt::format("Changed {:.2f} {:.2f}", h, a)); });
    v.Damaged.Add([this](float d) { lines.push_back(fmt::format("Damaged {:.2f}", d)); });
    v.DamagedDetailed.Add(
        [this](float d, engine::Vector3, engine::GameObject*) { lines.push_back(fmt::format("Detailed {:.2f}", d)); });
    v.Died.Add([this] { lines.push_back("Died"); });
  }
  // Writes into the same list as the vitals, so the order between equipment wear and damage can be
  // checked.
  void Attach(PlayerEquipment& e) {
    e.EquipmentChanged.Add([this] { lines.push_back("Equipment"); });
  }
  // Empties the log as it returns it, so each check covers only the events since the last one.
  std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

class PlayerVitalsTest : public engine::testing::EngineTest {
 protected:
  PlayerVitals* MakeVitals(float maxHealth = 100.0f, float maxArmor = 100.0f) {
    auto* go = engine::GameObject::Create("Player");
    // Kept inactive while the maximums are set, because Awake copies the maximum into the health;
    // on an active object it could run before them.
    go->SetActive(false);
    auto* v = go->AddComponent<PlayerVitals>().get();
    v->maxHealth = maxHealth;
    v->maxArmor = maxArmor;
    go->SetActive(true);
    return v;
  }
};

TEST_F(PlayerVitalsTest, StartsFullWithoutArmour) {
  auto* v = MakeVitals(150.0f, 0.0f);
  EXPECT_FLOAT_EQ(v->Health(), 150.0f);
  EXPECT_FLOAT_EQ(v->Armor(), 0.0f);
  EXPECT_TRUE(v->IsAlive());
  // Authored values below the minimum: 0.2 counts as 1 and -3 as 0.
  EXPECT_FLOAT_EQ(MakeVitals(0.2f, -3.0f)->MaxHealth(), 1.0f);
  EXPECT_FLOAT_EQ(MakeVitals(0.2f, -3.0f)->MaxArmor(), 0.0f);
}

// Plain and regional damage through armour, helmet and vest: resulting health, armour and piece durability, and the
// exact event sequence (equipment wear first, then Damaged with the amount that reached the vitals, Changed,
// Died on a death, DamagedDetailed last).
TEST_F(PlayerVitalsTest, MitigationTable) {
  // The fields up to amount are the setup and the hit; those from health on are the expected
  // results.
  struct Row {
    const char* name;
    float armor;
    int helmet;
    float helmetHp;
    int vest;
    float vestHp;
    HitRegion region;
    float amount;
    float health;
    float armorAfter;
    float helmetHpAfter;
    float vestHpAfter;
    std::vector<std::string> events;
  };
  // Example "vest then armour": the vest lets 60 of 100 through and wears from 300 to 236. Armour
  // takes 0.6 * 60 = 36, leaving 64, and health loses the other 24, leaving 76. In the last row
  // the vest has only 10 durability left, so it ends at 0, yet it still cuts the hit from 200 to
  // 160.
  const std::vector<Row> rows = {
      {"armour takes 60 %",
       100,
       0,
       0,
       0,
       0,
       HitRegion::Arm,
       100,
       60,
       40,
       0,
       0,
       {"Damaged 100.00", "Changed 60.00 40.00", "Detailed 100.00"}},
      {"armour takes no more than it has",
       3,
       0,
       0,
       0,
       0,
       HitRegion::Leg,
       10,
       93,
       0,
       0,
       0,
       {"Damaged 10.00", "Changed 93.00 0.00", "Detailed 10.00"}},
      {"helmet then no armour",
       0,
       1,
       80,
       0,
       0,
       HitRegion::Head,
       50,
       60,
       0,
       44,
       0,
       {"Equipment", "Damaged 40.00", "Changed 60.00 0.00", "Detailed 40.00"}},
      {"vest then armour",
       100,
       0,
       0,
       3,
       300,
       HitRegion::Torso,
       100,
       76,
       64,
       0,
       236,
       {"Equipment", "Damaged 60.00", "Changed 76.00 64.00", "Detailed 60.00"}},
      {"neck uses the helmet",
       0,
       2,
       150,
       3,
       300,
       HitRegion::Neck,
       50,
       70,
       0,
       114,
       300,
       {"Equipment", "Damaged 30.00", "Changed 70.00 0.00", "Detailed 30.00"}},
      {"leg ignores helmet and vest",
       0,
       3,
       230,
       3,
       300,
       HitRegion::Leg,
       50,
       50,
       0,
       230,
       300,
       {"Damaged 50.00", "Changed 50.00 0.00", "Detailed 50.00"}},
      {"lethal through a breaking vest",
       0,
       0,
       0,
       1,
       10,
       HitRegion::Abdomen,
       200,
       0,
       0,
       0,
       0,
       {"Equipment", "Damaged 160.00", "Changed 0.00 0.00", "Died", "Detailed 160.00"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    auto* v = MakeVitals();
    // Added after the vitals woke, so this also relies on ApplyRegionalDamage looking the
    // equipment up again.
    auto* e = v->gameObject()->AddComponent<PlayerEquipment>().get();
    e->RestoreFromSnapshot(r.helmet, r.helmetHp, r.vest, r.vestHp, 0);
    // Before the log is attached, so the Changed from adding armour is not recorded. A row with 0
    // armour leaves this call without effect.
    v->AddArmor(r.armor);
    VitalsLog log;
    log.Attach(*v);
    log.Attach(*e);

    v->ApplyRegionalDamage(r.amount, r.region, engine::Vector3(0, 1, 0), engine::Vector3(0, 0, 1), nullptr);
    // A tolerance is used because shares such as 0.6 are not exact in binary.
    EXPECT_NEAR(v->Health(), r.health, 1e-3f);
    EXPECT_NEAR(v->Armor(), r.armorAfter, 1e-3f);
    EXPECT_NEAR(e->HelmetDurability(), r.helmetHpAfter, 1e-3f);
    EXPECT_NEAR(e->VestDurability(), r.vestHpAfter, 1e-3f);
    EXPECT_EQ(log.Take(), r.events);
  }
}

TEST_F(PlayerVitalsTest, BadAmountsAndDeadPlayersRaiseNothing) {
  auto* v = MakeVitals();
  VitalsLog log;
  log.Attach(*v);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN fails the same "greater than 0" test as zero and negative amounts, so one check in each
  // method covers all three.
  for (float amount : {0.0f, -10.0f, nan}) {
    v->ApplyDamage(amount);
    v->ApplyDamage(amount, engine::Vector3(), engine::Vector3(), nullptr);
    v->ApplyRegionalDamage(amount, HitRegion::Head, engine::Vector3(), engine::Vector3(), nullptr);
    v->Heal(amount);
    v->AddArmor(amount);
  }
  EXPECT_TRUE(log.Take().empty());
  EXPECT_FLOAT_EQ(v->Health(), 100.0f);

  // Exactly the full health is already lethal, as 0 counts as dead. The calls after it use valid
  // amounts, so only the player's death can stop them.
  v->ApplyDamage(100.0f);
  log.Take();
  v->ApplyDamage(10.0f);
  v->ApplyDamage(10.0f, engine::Vector3(), engine::Vector3(), nullptr);
  v->ApplyRegionalDamage(10.0f, HitRegion::Torso, engine::Vector3(), engine::Vector3(), nullptr);
  v->Heal(10.0f);
  v->AddArmor(10.0f);
  EXPECT_TRUE(log.Take().empty());
  EXPECT_FLOAT_EQ(v->Health(), 0.0f);
}

// Died is raised once per life: a second lethal hit, a forced kill and relay-set 0 after a death raise no Died;
// a revive starts a new life that can end again.
TEST_F(PlayerVitalsTest, DeathOncePerLife) {
  auto* v = MakeVitals();
  VitalsLog log;
  log.Attach(*v);

  v->ApplyDamage(100.0f);
  EXPECT_THAT(log.Take(), ElementsAre("Damaged 100.00", "Changed 0.00 0.00", "Died"));
  EXPECT_FALSE(v->IsAlive());
  // Three different guards keep these silent: ApplyDamage stops at health 0, ForceKill at the
  // death flag, and the relay value equals the old health, so there is neither a drop nor a change
  // to report.
  v->ApplyDamage(100.0f);
  v->ForceKill();
  v->ApplyAuthoritativeHealth(0.0f);
  EXPECT_TRUE(log.Take().empty());

  v->RestoreAfterRevive(500.0f);  // clamped to the maximum; no aliveness check
  EXPECT_THAT(log.Take(), ElementsAre("Changed 100.00 0.00"));
  // A forced kill raises no Damaged, unlike a lethal hit.
  v->ForceKill();
  EXPECT_THAT(log.Take(), ElementsAre("Changed 0.00 0.00", "Died"));
  v->ForceKill();
  EXPECT_TRUE(log.Take().empty());

  // A revive gives at least 1 health, even for a negative value, so the single point of damage
  // below is lethal again.
  v->RestoreAfterRevive(-4.0f);
  EXPECT_THAT(log.Take(), ElementsAre("Changed 1.00 0.00"));
  v->ApplyDamage(1.0f);
  EXPECT_THAT(log.Take(), ElementsAre("Damaged 1.00", "Changed 0.00 0.00", "Died"));
}

TEST_F(PlayerVitalsTest, PositionalDamageRaisesDetailedAfterTheDamage) {
  auto* v = MakeVitals();
  auto* source = engine::GameObject::Create("Grenade");
  engine::GameObject* seenSource = nullptr;
  engine::Vector3 seenPoint;
  float healthSeen = -1.0f;
  // Reads the health inside the handler: 70 there shows that the 30 damage was applied before
  // DamagedDetailed was raised.
  v->DamagedDetailed.Add([&](float, engine::Vector3 p, engine::GameObject* s) {
    seenPoint = p;
    seenSource = s;
    healthSeen = v->Health();
  });
  v->ApplyDamage(30.0f, engine::Vector3(1, 2, 3), engine::Vector3(0, 1, 0), source);
  EXPECT_FLOAT_EQ(healthSeen, 70.0f);
  EXPECT_EQ(seenSource, source);
  EXPECT_EQ(seenPoint, engine::Vector3(1, 2, 3));
}

// Relay-set health: clamped, Damaged only for a drop, Changed only beyond 0.0001, Died once at 0; a living value
// after a death starts a new life (only Changed), so the player can die again.
TEST_F(PlayerVitalsTest, AuthoritativeHealth) {
  auto* v = MakeVitals();
  v->AddArmor(20.0f);
  VitalsLog log;
  log.Attach(*v);

  // Relay-set health goes past the armour: the whole drop of 60 hits health and armour stays at
  // 20.
  v->ApplyAuthoritativeHealth(40.0f);
  EXPECT_THAT(log.Take(), ElementsAre("Damaged 60.00", "Changed 40.00 20.00"));
  v->ApplyAuthoritativeHealth(80.0f);
  EXPECT_THAT(log.Take(), ElementsAre("Changed 80.00 20.00"));
  // The step of about 0.00005 is under kHealthEpsilon, so no Changed follows.
  v->ApplyAuthoritativeHealth(80.00005f);
  EXPECT_TRUE(log.Take().empty());
  v->ApplyAuthoritativeHealth(std::numeric_limits<float>::quiet_NaN());
  // Infinities are ignored rather than clamped; otherwise the first would fill the health and the
  // second would kill.
  v->ApplyAuthoritativeHealth(std::numeric_limits<float>::infinity());
  v->ApplyAuthoritativeHealth(-std::numeric_limits<float>::infinity());
  EXPECT_TRUE(log.Take().empty());
  EXPECT_NEAR(v->Health(), 80.0f, 1e-3f);
  v->ApplyAuthoritativeHealth(900.0f);
  EXPECT_THAT(log.Take(), ElementsAre("Changed 100.00 20.00"));

  // Clamped to 0, so Damaged reports the real drop of 100, not 105.
  v->ApplyAuthoritativeHealth(-5.0f);
  EXPECT_THAT(log.Take(), ElementsAre("Damaged 100.00", "Changed 0.00 20.00", "Died"));
  v->ApplyAuthoritativeHealth(0.0f);
  EXPECT_TRUE(log.Take().empty());

  // A new life from the relay.
  v->ApplyAuthoritativeHealth(100.0f);
  EXPECT_THAT(log.Take(), ElementsAre("Changed 100.00 20.00"));
  EXPECT_TRUE(v->IsAlive());
  v->ApplyAuthoritativeHealth(0.0f);
  EXPECT_THAT(log.Take(), ElementsAre("Damaged 100.00", "Changed 0.00 20.00", "Died"));
  v->ApplyAuthoritativeHealth(60.0f);
  log.Take();
  // The remaining armour absorbs min(20, 120) = 20, and the other 180 is more than the 60 health.
  // Damaged still shows the full 200, and both values end at 0.
  v->ApplyDamage(200.0f);
  EXPECT_THAT(log.Take(), ElementsAre("Damaged 200.00", "Changed 0.00 0.00", "Died"));
}

TEST_F(PlayerVitalsTest, HealAndArmourClampToTheirMaximum) {
  auto* v = MakeVitals(100.0f, 50.0f);
  VitalsLog log;
  log.Attach(*v);

  v->Heal(10.0f);  // already full: still Changed
  EXPECT_THAT(log.Take(), ElementsAre("Changed 100.00 0.00"));
  v->ApplyDamage(30.0f);
  log.Take();
  // 70 + 12.5 = 82.5 stays below the maximum; the next heal goes past it and stops at 100.
  v->Heal(12.5f);
  EXPECT_THAT(log.Take(), ElementsAre("Changed 82.50 0.00"));
  v->Heal(500.0f);
  EXPECT_THAT(log.Take(), ElementsAre("Changed 100.00 0.00"));

  v->AddArmor(30.0f);
  EXPECT_THAT(log.Take(), ElementsAre("Changed 100.00 30.00"));
  // 30 + 30 would be 60, so the armour stops at its maximum of 50.
  v->AddArmor(30.0f);
  EXPECT_THAT(log.Take(), ElementsAre("Changed 100.00 50.00"));
  EXPECT_FLOAT_EQ(v->Armor(), v->MaxArmor());
}

}  // namespace
}  // namespace Zor::Player
