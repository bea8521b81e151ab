/*
 * Checks the gear rules against tables of expected numbers and short call sequences. One component
 * is built per test, and a listener counts EquipmentChanged so that an accepted change can be told
 * from a refused one. The level and damage tests walk through rows; the equip, backpack and
 * snapshot tests run their calls in order on one component, so later expectations build on the
 * state left by earlier ones.
 */
#include "player/PlayerEquipment.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/testing/EngineTest.h"

namespace Zor::Player {
namespace {

using Combat::HitRegion;

class PlayerEquipmentTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    equipment = engine::GameObject::Create("Player")->AddComponent<PlayerEquipment>().get();
    equipment->EquipmentChanged.Add([this] { ++changes; });
  }
  PlayerEquipment* equipment = nullptr;
  int changes = 0;
};

TEST_F(PlayerEquipmentTest, LevelTable) {
  struct Row {
    int level;
    float helmetMax, vestMax, helmetReduction, vestReduction, backpack;
  };
  const Row rows[] = {
      {0, 0, 0, 0, 0, 0},
      {1, 80, 200, 0.20f, 0.20f, 50},
      {2, 150, 250, 0.40f, 0.30f, 100},
      {3, 230, 300, 0.55f, 0.40f, 150},
      {4, 0, 0, 0, 0, 0},
      {-1, 0, 0, 0, 0, 0},
  };
  // Levels 4 and -1 lie outside the table and expect 0: the static lookups do not clamp, unlike
  // the equip calls.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.level);
    EXPECT_FLOAT_EQ(PlayerEquipment::HelmetMaxDurability(r.level), r.helmetMax);
    EXPECT_FLOAT_EQ(PlayerEquipment::VestMaxDurability(r.level), r.vestMax);
    EXPECT_FLOAT_EQ(PlayerEquipment::HelmetReduction(r.level), r.helmetReduction);
    EXPECT_FLOAT_EQ(PlayerEquipment::VestReduction(r.level), r.vestReduction);
    EXPECT_FLOAT_EQ(PlayerEquipment::BackpackCapacityBonus(r.level), r.backpack);
  }
}

// Mitigation by region: the piece covering the region reduces the hit by its level before the wear, then wears by
// 0.72 (helmet) or 0.64 (vest) per raw point and breaks at 0.01 or less.
TEST_F(PlayerEquipmentTest, MitigationTable) {
  struct Row {
    const char* name;
    int helmet;
    float helmetHp;
    int vest;
    float vestHp;
    HitRegion region;
    float raw;
    float passed;
    int helmetAfter;
    float helmetHpAfter;
    int vestAfter;
    float vestHpAfter;
    int events;
  };
  const Row rows[] = {
      {"head on level-1 helmet", 1, 80, 0, 0, HitRegion::Head, 50, 40, 1, 44, 0, 0, 1},
      {"torso on level-3 vest", 0, 0, 3, 300, HitRegion::Torso, 100, 60, 0, 0, 3, 236, 1},
      {"neck uses the helmet", 2, 150, 3, 300, HitRegion::Neck, 50, 30, 2, 114, 3, 300, 1},
      {"abdomen uses the vest", 3, 230, 1, 200, HitRegion::Abdomen, 10, 8, 3, 230, 1, 193.6f, 1},
      {"leg is unprotected", 3, 230, 3, 300, HitRegion::Leg, 50, 50, 3, 230, 3, 300, 0},
      {"arm is unprotected", 3, 230, 3, 300, HitRegion::Arm, 50, 50, 3, 230, 3, 300, 0},
      {"breaking hit is still reduced", 0, 0, 2, 20, HitRegion::Torso, 100, 70, 0, 0, 0, 0, 1},
      {"wear to 0.01 or less breaks", 1, 7.205f, 0, 0, HitRegion::Head, 10, 8, 0, 0, 0, 0, 1},
      {"wear above 0.01 keeps the piece", 1, 7.25f, 0, 0, HitRegion::Head, 10, 8, 1, 0.05f, 0, 0, 1},
      {"broken piece passes all", 1, 0, 0, 0, HitRegion::Head, 50, 50, 1, 0, 0, 0, 0},
      {"zero damage passes nothing", 1, 80, 0, 0, HitRegion::Head, 0, 0, 1, 80, 0, 0, 0},
      {"negative damage passes nothing", 1, 80, 0, 0, HitRegion::Head, -5, 0, 1, 80, 0, 0, 0},
  };
  // In the first row 0.72 * 50 = 36 leaves 80 - 36 = 44 durability, and 50 * (1 - 0.20) = 40
  // passes. Starting from 7.205, a wear of 7.2 leaves 0.005 and the helmet breaks; from 7.25 it
  // leaves 0.05 and the helmet stays.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // A snapshot can put any row in place, such as level 1 with 0 durability, and may lower what
    // the previous row left, which the equip calls could refuse.
    equipment->RestoreFromSnapshot(r.helmet, r.helmetHp, r.vest, r.vestHp, 0);
    // The snapshot raised an event of its own; the rows count just those of the hit.
    changes = 0;
    EXPECT_NEAR(equipment->MitigateDamage(r.raw, r.region), r.passed, 1e-4f);
    EXPECT_EQ(equipment->HelmetLevel(), r.helmetAfter);
    EXPECT_NEAR(equipment->HelmetDurability(), r.helmetHpAfter, 1e-3f);
    EXPECT_EQ(equipment->VestLevel(), r.vestAfter);
    EXPECT_NEAR(equipment->VestDurability(), r.vestHpAfter, 1e-3f);
    EXPECT_EQ(changes, r.events);
  }
}

TEST_F(PlayerEquipmentTest, EquipRefusesDowngradeOverAWorkingPiece) {
  EXPECT_TRUE(equipment->EquipVest(3, 100));
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(equipment->EquipVest(2, -1));  // level 3 still has durability
  EXPECT_EQ(equipment->VestLevel(), 3);
  EXPECT_FLOAT_EQ(equipment->VestDurability(), 100);
  EXPECT_EQ(changes, 1);

  EXPECT_TRUE(equipment->EquipVest(3, -1));  // same level again, negative: full
  EXPECT_FLOAT_EQ(equipment->VestDurability(), 300);
  EXPECT_TRUE(equipment->EquipVest(3, 999));  // clamped to the maximum
  EXPECT_FLOAT_EQ(equipment->VestDurability(), 300);
  EXPECT_FLOAT_EQ(equipment->VestDurability01(), 1.0f);

  // The wear of 0.64 * 1000 = 640 exceeds the 300 left, so the level falls to 0 and the next equip
  // has no working piece to compare with.
  equipment->MitigateDamage(1000, HitRegion::Torso);  // breaks it
  ASSERT_EQ(equipment->VestLevel(), 0);
  // A durability of 0 is taken as given, unlike a negative one, and leaves a level-3 vest that
  // does not block a lower level.
  EXPECT_TRUE(equipment->EquipVest(3, 0));
  EXPECT_FLOAT_EQ(equipment->VestDurability(), 0);
  EXPECT_TRUE(equipment->EquipVest(2, 50));  // over a level-3 vest at 0 durability
  EXPECT_EQ(equipment->VestLevel(), 2);
  // 50 of the level-2 maximum of 250.
  EXPECT_FLOAT_EQ(equipment->VestDurability01(), 0.2f);

  EXPECT_TRUE(equipment->EquipHelmet(9, -1));  // level clamped to 3
  EXPECT_EQ(equipment->HelmetLevel(), 3);
  EXPECT_FLOAT_EQ(equipment->HelmetDurability(), 230);
  EXPECT_FALSE(equipment->EquipHelmet(1, 80));
  // Level 0 counts as a downgrade too, so a helmet with durability left cannot be taken off this
  // way.
  EXPECT_FALSE(equipment->EquipHelmet(0, 50));
  EXPECT_FALSE(equipment->EquipHelmet(3, std::numeric_limits<float>::quiet_NaN()));
  EXPECT_TRUE(log().Contains("not a number", engine::LogType::Warning));
}

TEST_F(PlayerEquipmentTest, BackpackOnlyGoesUp) {
  EXPECT_TRUE(equipment->EquipBackpack(2));
  EXPECT_FLOAT_EQ(equipment->CarryCapacityBonus(), 100);
  EXPECT_TRUE(equipment->EquipBackpack(2));
  EXPECT_FALSE(equipment->EquipBackpack(1));
  EXPECT_TRUE(equipment->EquipBackpack(7));
  EXPECT_EQ(equipment->BackpackLevel(), 3);
  // Three accepted calls: 2, 2 again, and 7 clamped to 3. The refused 1 raised nothing.
  EXPECT_EQ(changes, 3);
}

TEST_F(PlayerEquipmentTest, SnapshotSetsLevelsWithoutTheDowngradeRule) {
  equipment->RestoreFromSnapshot(3, -1, 3, 300, 3);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(equipment->HelmetLevel(), 3);
  EXPECT_FLOAT_EQ(equipment->HelmetDurability(), 0);  // negative gives 0 here, not full
  EXPECT_FLOAT_EQ(equipment->VestDurability(), 300);

  equipment->RestoreFromSnapshot(1, 500, 0, 200, 0);  // downgrade allowed; points clamped
  EXPECT_EQ(equipment->HelmetLevel(), 1);
  EXPECT_FLOAT_EQ(equipment->HelmetDurability(), 80);
  EXPECT_EQ(equipment->VestLevel(), 0);
  EXPECT_FLOAT_EQ(equipment->VestDurability(), 0);
  EXPECT_FLOAT_EQ(equipment->VestDurability01(), 0);
  EXPECT_EQ(equipment->BackpackLevel(), 0);

  equipment->RestoreFromSnapshot(0, 0, 0, 0, 0);
  // One event per snapshot, however many of the values it changes.
  EXPECT_EQ(changes, 3);
  EXPECT_FLOAT_EQ(equipment->HelmetDurability01(), 0);
}

}  // namespace
}  // namespace Zor::Player
