/*
 * Drives the dropper through real deaths: each test builds a player, adds the component and calls
 * ForceKill on the vitals, so the Died subscription is exercised along with the handler. The
 * results are read from the crates found in the scene and from what is left in the inventory. The
 * fixture registers the crate template before each test and clears the resources afterwards.
 */
#include "player/DeathLootDropper.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/Resources.h"
#include "engine/testing/EngineTest.h"
#include "networking/NetworkPlayerIdentity.h"
#include "player/DeathLootCrate.h"
#include "player/PlayerInventory.h"
#include "player/testing/LootTestScene.h"

namespace Zor::Inventory {
namespace {

using engine::GameObject;
using Testing::TestPlayer;

constexpr const char* kCratePath = "Tests/DeathCrate";

class DeathLootDropperTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The factory builds a bare crate with DeathLootCrate on its root, so the lookup in the
    // dropper succeeds without searching children.
    engine::Resources::RegisterTemplate(kCratePath, [] {
      GameObject* go = GameObject::Create("DeathCrate");
      go->AddComponent<engine::BoxCollider>();
      go->AddComponent<DeathLootCrate>();
      return go;
    });
  }
  void TearDown() override {
    engine::Resources::Clear();
    EngineTest::TearDown();
  }

  // Passing false leaves crateTemplate unset, the case in which HandleDied returns before it
  // drains.
  static DeathLootDropper* AddDropper(TestPlayer& p, bool withTemplate = true) {
    DeathLootDropper* dropper = p.root->AddComponent<DeathLootDropper>();
    if (withTemplate) dropper->crateTemplate = engine::Resources::LoadTemplate(kCratePath);
    return dropper;
  }
};

TEST_F(DeathLootDropperTest, ADeathLeavesOneCrateHoldingTheDrainedInventory) {
  TestPlayer p = TestPlayer::Make("Bot_3", true, {5.0f, 2.0f, -7.0f});
  // The body is turned by 70 degrees so that the identity rotation expected of the crate below
  // can't come from the body.
  p.root->transform()->SetRotation(engine::Quaternion::Euler(0.0f, 70.0f, 0.0f));
  DeathLootDropper* dropper = AddDropper(p);
  p.vitals->ForceKill();
  EXPECT_TRUE(dropper->Dropped());
  const auto crates = engine::FindObjectsOfType<DeathLootCrate>();
  ASSERT_EQ(crates.size(), 1u);
  DeathLootCrate* crate = crates[0];
  EXPECT_EQ(crate->transform()->position(), engine::Vector3(5.0f, 2.0f, -7.0f));
  EXPECT_EQ(crate->transform()->rotation(), engine::Quaternion::identity());
  EXPECT_EQ(crate->Contents().primaryWeaponProfile, "assault");
  EXPECT_EQ(crate->Contents().mediumAmmo, 90);
  EXPECT_EQ(p.inventory->MediumAmmo(), 0);

  // A second life's death leaves nothing more.
  p.vitals->RestoreAfterRevive(100.0f);
  // The revived player dies again, but dropped is still true, so HandleDied returns at its first
  // line and the count stays at 1.
  p.vitals->ForceKill();
  EXPECT_EQ(engine::FindObjectsOfType<DeathLootCrate>().size(), 1u);
}

// The player keeps its default placement while the point stands at (1, 0, 9), so the crate's
// position shows which transform was used.
TEST_F(DeathLootDropperTest, ADropPointPlacesTheCrate) {
  TestPlayer p = TestPlayer::Make("Bot", true);
  DeathLootDropper* dropper = AddDropper(p);
  GameObject* point = GameObject::Create("DropPoint");
  point->transform()->SetPosition({1.0f, 0.0f, 9.0f});
  dropper->dropPoint = point->transform();
  p.vitals->ForceKill();
  ASSERT_EQ(engine::FindObjectsOfType<DeathLootCrate>().size(), 1u);
  EXPECT_EQ(engine::FindObjectOfType<DeathLootCrate>()->transform()->position(), engine::Vector3(1.0f, 0.0f, 9.0f));
}

TEST_F(DeathLootDropperTest, NothingToDropOrNoTemplateLeavesNoCrate) {
  TestPlayer empty = TestPlayer::Make("Empty", false);
  DeathLootDropper* emptyDropper = AddDropper(empty);
  empty.vitals->ForceKill();
  // An empty snapshot ends the handler after the flag is set, so Dropped is true although no crate
  // exists.
  EXPECT_TRUE(emptyDropper->Dropped());
  EXPECT_EQ(engine::FindObjectOfType<DeathLootCrate>(), nullptr);

  TestPlayer unset = TestPlayer::Make("No template", true);
  DeathLootDropper* unsetDropper = AddDropper(unset, false);
  unset.vitals->ForceKill();
  EXPECT_FALSE(unsetDropper->Dropped());
  EXPECT_EQ(unset.inventory->MediumAmmo(), 90) << "nothing is drained without a crate to hold it";
  EXPECT_EQ(engine::FindObjectOfType<DeathLootCrate>(), nullptr);
}

// CrateId is computed anew on each call, so the ids of bots made offline take the new match key
// once the test goes online: "offline:Bot:" becomes "match-9:Bot:", with the same instance id
// behind it.
TEST_F(DeathLootDropperTest, CrateIdsNameTheEliminatedParticipant) {
  // Two bots of the same name in one match.
  TestPlayer a = TestPlayer::Make("Bot", true);
  TestPlayer b = TestPlayer::Make("Bot", true);
  DeathLootDropper* da = AddDropper(a);
  DeathLootDropper* db = AddDropper(b);
  EXPECT_EQ(da->CrateId(), "offline:Bot:" + std::to_string(a.root->GetInstanceID()));
  EXPECT_NE(da->CrateId(), db->CrateId());

  // Networked players are named by their relay player id, the same on every client; a blank id falls back.
  Testing::GoOnline("user-1", "match-9");
  TestPlayer remote = TestPlayer::Make("RemotePlayer", true);
  remote.root->AddComponent<Networking::NetworkPlayerIdentity>()->Initialize("user-7", false);
  EXPECT_EQ(AddDropper(remote)->CrateId(), "match-9:user-7");
  TestPlayer blank = TestPlayer::Make("Nameless", true);
  // The id is a single space, which counts as blank, so the object's name and instance id are
  // used.
  blank.root->AddComponent<Networking::NetworkPlayerIdentity>()->Initialize(" ", false);
  EXPECT_EQ(AddDropper(blank)->CrateId(), "match-9:Nameless:" + std::to_string(blank.root->GetInstanceID()));

  // The deaths come after going online, so both crates carry the "match-9" key. Collecting the ids
  // in a set makes the check independent of the order in which crates are found.
  remote.vitals->ForceKill();
  a.vitals->ForceKill();
  std::set<std::string> ids;
  for (DeathLootCrate* crate : engine::FindObjectsOfType<DeathLootCrate>()) ids.insert(crate->CrateId());
  EXPECT_EQ(ids, (std::set<std::string>{"match-9:user-7", "match-9:Bot:" + std::to_string(a.root->GetInstanceID())}));
}

}  // namespace
}  // namespace Zor::Inventory
