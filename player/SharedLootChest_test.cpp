/*
 * Exercises the chest offline, with real trigger contacts and direct calls, and online against a
 * fake relay that records claims and answers on demand. The fixture registers one loot template,
 * MakeChest builds a chest from it, and SpawnedIds reads back what an opening produced. Since ids
 * are built from the chest id and the slot index, the expected strings show both which slots
 * spawned and which id was in force.
 */
#include "player/SharedLootChest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Resources.h"
#include "engine/testing/EngineTest.h"
#include "player/LootPickup.h"
#include "networking/testing/FakeNetworkTransport.h"
#include "player/testing/LootTestScene.h"

namespace Zor::Inventory {
namespace {

using engine::GameObject;
using engine::Vector3;
using Networking::testing::FakeNetworkTransport;
using Testing::TestPlayer;

constexpr const char* kLootPath = "Tests/ChestLoot";

class SharedLootChestTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::Resources::RegisterTemplate(kLootPath, [] {
      GameObject* go = GameObject::Create("ChestLoot");
      go->AddComponent<engine::BoxCollider>();
      auto pickup = go->AddComponent<LootPickup>();
      auto item = std::make_shared<InventoryItem>();
      item->type = InventoryItemType::Ammo;
      pickup->item = item;
      // Turned off so that spawned pickups are still there to be counted while a player stands at
      // the chest.
      pickup->autoPickup = false;
      return go;
    });
  }
  void TearDown() override {
    // Drops the registered template so that it can't carry over into the next test.
    engine::Resources::Clear();
    EngineTest::TearDown();
  }

  /// A chest at `position` with `templates` loot templates and `points` drop points along +x.
  SharedLootChest* MakeChest(int templates, int points, Vector3 position = {}) {
    GameObject* go = GameObject::Create("Chest");
    go->transform()->SetPosition(position);
    go->AddComponent<engine::BoxCollider>()->SetSize({2.0f, 2.0f, 2.0f});
    SharedLootChest* chest = go->AddComponent<SharedLootChest>();
    // The slots all share one template, so the index in the loot id is what tells their pickups
    // apart.
    for (int i = 0; i < templates; ++i) chest->lootTemplates.push_back(engine::Resources::LoadTemplate(kLootPath));
    for (int i = 0; i < points; ++i) {
      GameObject* point = GameObject::Create("Point", go->transform());
      // Point i lies 1.5 + i along x and 3 along z from the chest, outside its box, whose faces
      // are 1 from the centre.
      point->transform()->SetPosition(position + Vector3(1.5f + static_cast<float>(i), 0.0f, 3.0f));
      chest->dropPoints.emplace_back(point->transform());
    }
    return chest;
  }

  static std::vector<std::string> SpawnedIds() {
    std::vector<std::string> ids;
    for (LootPickup* p : engine::FindObjectsOfType<LootPickup>()) ids.push_back(p->LootId());
    // Sorted so that the comparisons don't depend on the order in which objects are found.
    std::sort(ids.begin(), ids.end());
    return ids;
  }
};

// Three templates meet two drop points, so the shorter list decides and two pickups with indices 0
// and 1 appear.
TEST_F(SharedLootChestTest, OfflineAPlayerWalkingInOpensItOnceWithSharedIds) {
  SharedLootChest* chest = MakeChest(3, 2, {0.0f, 1.0f, 0.0f});
  // Checked before a frame has run: Awake has already turned the solid box into a trigger by the
  // time MakeChest returns.
  EXPECT_TRUE(chest->GetComponent<engine::Collider>()->isTrigger());
  EXPECT_EQ(chest->ChestId(), "chest_01");

  TestPlayer::Make("Player", false, {}, true);
  RunFor(0.1);
  EXPECT_TRUE(chest->IsOpened());
  EXPECT_EQ(SpawnedIds(), (std::vector<std::string>{"chest:chest_01:0", "chest:chest_01:1"}));

  // Never again, however often someone walks in or asks.
  chest->TryOpen();
  // A second body at another spot gives a fresh trigger contact, which the opened flag must absorb
  // without spawning more loot.
  TestPlayer::Make("Bot", false, {0.0f, 0.0f, 0.5f}, true);
  RunFor(0.1);
  EXPECT_EQ(SpawnedIds().size(), 2u);
}

TEST_F(SharedLootChestTest, OnlyPlayersAndBotsOpenItAndMissingPiecesAreSkipped) {
  SharedLootChest* chest = MakeChest(2, 3, {0.0f, 1.0f, 0.0f});
  // The padding checks trimming: the loot id expected below contains crate_yard without spaces.
  chest->SetChestId("  crate_yard ");
  // Slot 0 is emptied and the third drop point has no template, so only slot 1 can spawn, and it
  // must keep index 1.
  chest->lootTemplates[0] = engine::TemplateRef();
  // A body without an inventory walks in: nothing.
  GameObject::Create("Crate on a cart")->AddComponent<engine::CharacterController>();
  RunFor(0.1);
  EXPECT_FALSE(chest->IsOpened());

  chest->TryOpen();
  EXPECT_EQ(SpawnedIds(), (std::vector<std::string>{"chest:crate_yard:1"}));
  const auto pickups = engine::FindObjectsOfType<LootPickup>();
  ASSERT_EQ(pickups.size(), 1u);
  // 2.5 is 1.5 + 1, the x of the second drop point, which proves that the pickup used the point of
  // its own slot and not the first free one.
  EXPECT_NEAR(pickups[0]->transform()->position().x, 2.5f, 1e-5f);
}

TEST_F(SharedLootChestTest, OpeningFiresTheAnimationTrigger) {
  // With no templates and no points the spawn loop runs zero times, so opening is reduced to the
  // flag and the animation.
  SharedLootChest* chest = MakeChest(0, 0);
  engine::Animator* animator = chest->gameObject()->AddComponent<engine::Animator>();
  // The trigger parameter has to be called Open because the chest keeps its default openTrigger.
  animator->SetRuntimeAnimatorController(std::make_shared<engine::AnimatorController>(
      "Chest", std::vector<engine::AnimatorLayerDefinition>{{"Base", 1.0f, false, "", {{"Closed"}}, {}}},
      std::vector<engine::AnimatorControllerParameter>{engine::AnimatorControllerParameter::Trigger("Open")}));
  // Assigning it after Awake is enough, as the chest reads the reference only when it opens.
  chest->animator = animator;
  chest->TryOpen();
  EXPECT_TRUE(animator->IsTriggerSet("Open"));
}

// Each row sends a claim, checks that a second request is held back while the first is pending,
// then feeds in an answer and checks the resulting state.
TEST_F(SharedLootChestTest, OnlineClaimAnswerTable) {
  struct Case {
    const char* name;
    const char* answerFor;
    bool accepted;
    bool opened;
  };
  const std::vector<Case> cases = {
      {"own claim accepted", "user-1", true, true},
      {"another player's claim accepted", "user-2", true, true},
      {"own claim refused", "user-1", false, false},
  };
  Testing::GoOnline("user-1");
  FakeNetworkTransport* relay = Testing::ConnectedRelay();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SharedLootChest* chest = MakeChest(1, 1, {0.0f, -50.0f, 0.0f});
    // Chests of earlier rows stay in the scene, so each row needs an id of its own for the answer
    // to match just one chest.
    chest->SetChestId(c.name);
    // Emptied for each row so that the counts of 1 and 2 below refer to this chest alone.
    relay->lootClaims.clear();
    chest->TryOpen();
    ASSERT_EQ(relay->lootClaims.size(), 1u);
    EXPECT_EQ(relay->lootClaims[0].lootId, std::string("chest-open:") + c.name);
    EXPECT_EQ(relay->lootClaims[0].playerId, "user-1");
    EXPECT_TRUE(chest->ClaimPending());
    chest->TryOpen();
    EXPECT_EQ(relay->lootClaims.size(), 1u) << "nothing while a claim is pending";
    EXPECT_FALSE(chest->IsOpened());

    // The answering player may differ from the claimant: the chest looks at the key and the
    // accepted flag, not at playerId.
    relay->AnswerClaim(c.answerFor, chest->ClaimKey(), c.accepted);
    EXPECT_FALSE(chest->ClaimPending());
    EXPECT_EQ(chest->IsOpened(), c.opened);
    if (!c.opened) {
      chest->TryOpen();
      EXPECT_EQ(relay->lootClaims.size(), 2u) << "a refused chest can be claimed again";
    }
  }
}

// Covers two cases in turn, no relay at all and a relay that is present but disconnected. The
// pending flag must stay false in both, since a flag set without a sent claim would block later
// attempts.
TEST_F(SharedLootChestTest, OnlineWithoutAConnectedRelayNothingHappens) {
  Testing::GoOnline("user-1");
  SharedLootChest* chest = MakeChest(1, 1);
  chest->TryOpen();
  EXPECT_FALSE(chest->ClaimPending());
  FakeNetworkTransport* relay = Testing::ConnectedRelay();
  relay->connected = false;
  chest->TryOpen();
  EXPECT_FALSE(chest->ClaimPending());
  EXPECT_FALSE(chest->IsOpened());
  EXPECT_TRUE(relay->lootClaims.empty());
}

}  // namespace
}  // namespace Zor::Inventory
