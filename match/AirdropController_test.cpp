/*
 * Drives the airdrop controller through both of its schedules on a small scene of four drop points
 * and an inactive template. The relay tests pass elapsed seconds straight to
 * ApplyAuthoritativeElapsed, so they need no frames to run, while the local test advances the game
 * clock. Drops are found again by their index and matched to a point by position. The timings rest
 * on a first delay of 180 s and a repeat of 240 s, which makes drops due at 180, 420, 660 and 900.
 */
#include "match/AirdropController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/testing/EngineTest.h"
#include "match/AirdropDropRuntime.h"
#include "player/LootPickup.h"
#include "player/SharedLootChest.h"
#include "player/testing/LootTestScene.h"

namespace Zor::BattleRoyale {
namespace {

using engine::GameObject;
using engine::Vector3;

// The order matters, since the expected point indices below refer to it. Three points share x =
// -2, so only x and z together tell them apart.
const Vector3 kPoints[] = {{-2, 0, 40}, {-18, 0, 22}, {-2, 0, -24}, {-2, 0, -4}};

class AirdropControllerTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Testing::RegisterWorldCrate();
    Testing::MakeGround("Terrain", 0.0f);
  }
  void TearDown() override {
    engine::Resources::Clear();
    EngineTest::TearDown();
  }

  /// The run-time airdrops as the match assembles them; with `chest` the template carries a shared chest below it.
  AirdropController* MakeAirdrops(bool chest = false, bool configure = true) {
    GameObject* root = GameObject::Create("RuntimeAirdrops");
    AirdropController* airdrops = root->AddComponent<AirdropController>();
    std::vector<engine::Ref<engine::Transform>> points;
    for (const Vector3& p : kPoints) {
      GameObject* point = GameObject::Create("AirdropPoint", root->transform());
      point->transform()->SetPosition(p);
      points.emplace_back(point->transform());
    }
    GameObject* templateObject = GameObject::Create("RuntimeAirdropTemplate", root->transform());
    // Inactive, so that Drops(), which searches active objects only, does not count the template
    // as a drop.
    templateObject->SetActive(false);
    AirdropDropRuntime* crate = templateObject->AddComponent<AirdropDropRuntime>();
    if (chest) {
      GameObject* lid = GameObject::Create("Lid", templateObject->transform());
      // The chest sits on an inactive child, so the controller finds it only by searching inactive
      // objects too.
      lid->SetActive(false);
      lid->AddComponent<Inventory::SharedLootChest>();
    }
    if (configure) airdrops->ConfigureRuntime(crate, std::move(points), 180.0f, 240.0f, 120.0f);
    return airdrops;
  }

  static std::vector<AirdropDropRuntime*> Drops() { return engine::FindObjectsOfType<AirdropDropRuntime>(); }
  static AirdropDropRuntime* Drop(int k) {
    for (AirdropDropRuntime* d : Drops())
      if (d->DropIndex() == k) return d;
    // Null until drop k has been made.
    return nullptr;
  }
  /// The drop point index below drop k.
  static int PointOf(const AirdropDropRuntime* drop) {
    // Height is left out of the comparison, because a falling drop hangs above its point.
    const Vector3 at = drop->transform()->position();
    for (int i = 0; i < 4; ++i)
      if (std::abs(at.x - kPoints[i].x) < 1e-3f && std::abs(at.z - kPoints[i].z) < 1e-3f) return i;
    return -1;
  }
};

// Passes values below the minimums, then a point list with a gap, and checks the stored values and
// the positions returned.
TEST_F(AirdropControllerTest, ConfigurationClampsAndDropPoints) {
  AirdropController* airdrops = MakeAirdrops(false, false);
  EXPECT_FALSE(airdrops->IsConfigured());
  EXPECT_EQ(airdrops->DropPointCount(), 0);
  // The second point is null on purpose: it counts in DropPointCount but has no position.
  std::vector<engine::Ref<engine::Transform>> points = {GameObject::Create("P0")->transform(), nullptr};
  points[0]->SetPosition({1, 2, 3});
  // Every number is below its floor: 0 becomes 1, 10 becomes 30 and 5 becomes 20.
  airdrops->ConfigureRuntime(nullptr, {}, 0, 10, 5);
  EXPECT_FALSE(airdrops->IsConfigured());
  EXPECT_FLOAT_EQ(airdrops->FirstDropDelay(), 1.0f);
  EXPECT_FLOAT_EQ(airdrops->RepeatDelay(), 30.0f);
  EXPECT_FLOAT_EQ(airdrops->spawnHeight, 20.0f);

  // The flag is needed to find the template, which is inactive.
  AirdropDropRuntime* crate = engine::FindObjectOfType<AirdropDropRuntime>(true);
  airdrops->ConfigureRuntime(crate, points, 0, 10, 5);
  EXPECT_TRUE(airdrops->IsConfigured());
  EXPECT_EQ(airdrops->DropPointCount(), 2);
  EXPECT_EQ(airdrops->GetDropPointPosition(0), Vector3(1, 2, 3));
  // Indices -1 and 2 lie outside the list of two, while 1 is inside it but holds the null point.
  for (int index : {-1, 1, 2}) {
    const Vector3 p = airdrops->GetDropPointPosition(index);
    EXPECT_TRUE(std::isnan(p.x) && std::isnan(p.y) && std::isnan(p.z)) << index;
  }
}

TEST_F(AirdropControllerTest, RelayScheduleMakesEachDueDropOnce) {
  Testing::GoOnline("user-1", "match-1");
  AirdropController* airdrops = MakeAirdrops();
  // One second before the first drop is due: the call makes nothing, yet it already switches the
  // clock.
  airdrops->ApplyAuthoritativeElapsed(179.0f);
  EXPECT_TRUE(airdrops->OnAuthoritativeClock());
  EXPECT_TRUE(Drops().empty());

  airdrops->ApplyAuthoritativeElapsed(180.0f);
  ASSERT_EQ(Drops().size(), 1u);
  AirdropDropRuntime* first = Drop(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->gameObject()->name(), "Airdrop_000");
  EXPECT_FALSE(first->IsLanded());
  // The point lies at y = 0 and no frame has run, so the crate is still at the full spawn height.
  EXPECT_NEAR(first->transform()->position().y, 120.0f, 1e-4f);

  // (419 - 180) / 240 is just under 1 and floors to 0, so drop 0 is still the only one due.
  airdrops->ApplyAuthoritativeElapsed(419.0f);
  EXPECT_EQ(Drops().size(), 1u);
  airdrops->ApplyAuthoritativeElapsed(420.0f);
  EXPECT_EQ(Drops().size(), 2u);
  // The first of these calls makes drops 2 and 3; the other two find all four recorded and add
  // nothing.
  for (int i = 0; i < 3; ++i) airdrops->ApplyAuthoritativeElapsed(900.0f);
  EXPECT_EQ(Drops().size(), 4u);
  EXPECT_EQ(airdrops->SpawnedDropCount(), 4);
  EXPECT_NE(Drop(3), nullptr);
  EXPECT_TRUE(Drop(2)->IsLanded()) << "made 240 s after it was due";
  EXPECT_FALSE(Drop(3)->IsLanded()) << "made on time, still falling";
}

// Tries both sides of the ten-second limit for drop 0, due at 180: a first call at 189 finds it 9
// s overdue and falling, one at 190 finds it 10 s overdue and landed.
TEST_F(AirdropControllerTest, ALateClientSeesOldDropsOnTheGround) {
  struct Case {
    float firstCall;
    bool landed;
  };
  for (const Case& c : {Case{189.0f, false}, Case{190.0f, true}, Case{500.0f, true}}) {
    SCOPED_TRACE(c.firstCall);
    // A fresh application per case, so that drops of the case before are not found.
    RestartApplication();
    Testing::MakeGround("Terrain", 0.0f);
    AirdropController* airdrops = MakeAirdrops();
    airdrops->ApplyAuthoritativeElapsed(c.firstCall);
    ASSERT_NE(Drop(0), nullptr);
    EXPECT_EQ(Drop(0)->IsLanded(), c.landed);
    if (c.landed) EXPECT_NEAR(Drop(0)->transform()->position().y, 0.55f, 1e-4f);
  }
}

TEST_F(AirdropControllerTest, MatchOneDropPointsChestIdsAndRareLoot) {
  Testing::GoOnline("user-1", "match-1");
  AirdropController* airdrops = MakeAirdrops(true);
  // This comes to 920 s. Drop 3, the latest, was due at 900 and is 20 s overdue, so all four are
  // placed landed in this one call and have their loot out.
  airdrops->ApplyAuthoritativeElapsed(180.0f + 240.0f * 3.0f + 20.0f);
  // Fixed results of hashing this match key with each drop number. A change to the hash, its seed
  // or the key's format moves the points and fails here.
  const int expectedPoints[] = {1, 2, 3, 0};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    AirdropDropRuntime* drop = Drop(k);
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(PointOf(drop), expectedPoints[k]);
    auto* chest = drop->GetComponentInChildren<Inventory::SharedLootChest>(true);
    ASSERT_NE(chest, nullptr);
    EXPECT_EQ(chest->ChestId(), "airdrop:match-1:00" + std::to_string(k));
    EXPECT_TRUE(drop->IsLanded());
    EXPECT_TRUE(drop->LootSpawned());
  }

  struct Loot {
    std::string id;
    std::string itemId;
    Vector3 offset;
  };
  // One even and one odd drop cover both weapon choices: LMG with 120 rounds for 0, Marksman with
  // 70 for 1.
  for (int k : {0, 1}) {
    SCOPED_TRACE(k);
    const std::string prefix = "airdrop:match-1:00" + std::to_string(k) + ":";
    const Vector3 at = Drop(k)->transform()->position();
    const std::vector<Loot> loot = {
        {prefix + "weapon", "airdrop_weapon_" + std::to_string(k), Vector3(1.65f, 0.16f, 0)},
        {prefix + "optic", "airdrop_optic_6x_" + std::to_string(k), Vector3(-1.55f, 0.16f, 0)},
        {prefix + "medkit", "airdrop_medkit_" + std::to_string(k), Vector3(0, 0.16f, 1.55f)},
    };
    for (const Loot& l : loot) {
      Inventory::LootPickup* found = nullptr;
      for (auto* p : engine::FindObjectsOfType<Inventory::LootPickup>())
        if (p->LootId() == l.id) found = p;
      ASSERT_NE(found, nullptr) << l.id;
      EXPECT_EQ(found->Item()->itemId, l.itemId);
      EXPECT_TRUE(found->RequiresInteraction());
      // Measured from the drop, since the two crates lie at different points.
      const Vector3 offset = found->transform()->position() - at;
      EXPECT_NEAR(offset.x, l.offset.x, 1e-3f);
      EXPECT_NEAR(offset.y, l.offset.y, 1e-3f);
      EXPECT_NEAR(offset.z, l.offset.z, 1e-3f);
      if (l.id.ends_with("weapon")) {
        const auto& item = found->Item();
        EXPECT_EQ(item->weaponConfig->weaponClass,
                  k % 2 == 1 ? Combat::WeaponClass::Marksman : Combat::WeaponClass::LMG);
        EXPECT_EQ(item->ammoAmount, k % 2 == 1 ? 70 : 120);
        EXPECT_EQ(item->displayName, item->weaponConfig->displayName);
      }
      if (l.id.ends_with("optic")) {
        const auto& attachment = found->Item()->attachment;
        EXPECT_EQ(attachment->attachmentId, "airdrop_6x");
        EXPECT_FLOAT_EQ(attachment->spreadMultiplier, 0.76f);
        EXPECT_FLOAT_EQ(attachment->adsFovOffset, -27.0f);
        EXPECT_FLOAT_EQ(attachment->verticalRecoilMultiplier, 1.0f);
      }
      if (l.id.ends_with("medkit")) EXPECT_FLOAT_EQ(found->Item()->weight, 10.0f);
    }
  }
}

TEST_F(AirdropControllerTest, TwoClientsOfAMatchAgreeOnDropPoints) {
  std::vector<int> first;
  for (int client = 0; client < 2; ++client) {
    RestartApplication();
    Testing::GoOnline(client == 0 ? "user-1" : "user-2", "match-77");
    AirdropController* airdrops = MakeAirdrops();
    // (440 - 180) / 240 floors to 1, so drops 0 and 1 exist. The user differs between the two runs
    // and the match does not, so only a point choice that ignores the user passes.
    airdrops->ApplyAuthoritativeElapsed(440.0f);
    std::vector<int> points = {PointOf(Drop(0)), PointOf(Drop(1))};
    if (client == 0)
      first = points;
    else
      EXPECT_EQ(points, first);
  }
}

TEST_F(AirdropControllerTest, LocalScheduleOnTheGameClock) {
  AirdropController* airdrops = MakeAirdrops();
  // Stops half a second before the first drop; the next second crosses 180. The later pair does
  // the same around 420, running to about 419.5 and then 420.5.
  RunFor(179.5, 0.25f);
  EXPECT_TRUE(Drops().empty());
  RunFor(1.0, 0.25f);
  ASSERT_EQ(Drops().size(), 1u);
  EXPECT_EQ(Drop(0)->gameObject()->name(), "Airdrop_000");
  // The local pick is random, so the test can only ask that the drop is above some listed point.
  EXPECT_GE(PointOf(Drop(0)), 0) << "at one of the points";
  RunFor(239.0, 0.25f);
  EXPECT_EQ(Drops().size(), 1u);
  RunFor(1.0, 0.25f);
  EXPECT_EQ(Drops().size(), 2u);
  EXPECT_NE(Drop(1), nullptr);
  EXPECT_EQ(airdrops->SpawnedDropCount(), 0) << "only relay drops are counted";

  // The relay's clock takes over for good: the local routine stops.
  airdrops->ApplyAuthoritativeElapsed(100.0f);
  // Reaches about 670 s on the game clock, past the 660 at which the local routine would have made
  // its third drop. The relay call itself made none, as 100 s is before the first delay.
  RunFor(250.0, 0.25f);
  EXPECT_EQ(Drops().size(), 2u);
}

TEST_F(AirdropControllerTest, WithoutConfigurationNothingDrops) {
  AirdropController* airdrops = MakeAirdrops(false, false);
  airdrops->SpawnAirdrop();
  // With points and a template, four drops would be due by 1000 s, so the empty result comes from
  // the missing configuration.
  airdrops->ApplyAuthoritativeElapsed(1000.0f);
  EXPECT_TRUE(Drops().empty());
}

}  // namespace
}  // namespace Zor::BattleRoyale
