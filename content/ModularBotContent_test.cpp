/*
 * Runs the two bot builders inside a booted match scene. The first test inspects the finished
 * objects: participant, inventory, tuned combat values and layer. The second plays an offline
 * match: it puts nine modular bots into the scene, seats them on the plane, and counts the hits
 * the player takes from them until he has been hit often enough, dies or the time limit passes.
 * Order matters there: the scene must be registered before booting, and the zone, plane and player
 * can only be looked up afterwards.
 */
#include "content/ModularBotContent.h"

#include <gtest/gtest.h>

#include <vector>

#include "bots/BotAiLod.h"
#include "bots/BotBrain.h"
#include "bots/BotCombat.h"
#include "bots/BotController.h"
#include "bots/BotDropController.h"
#include "content/Scenes.h"
#include "content/testing/MatchSceneTest.h"
#include "engine/nav/NavMeshAgent.h"
#include "match/DropPlaneController.h"
#include "match/DropPlanePassenger.h"
#include "match/MatchManager.h"
#include "match/MatchParticipant.h"
#include "match/MatchSceneAssembler.h"
#include "match/ParachuteController.h"
#include "match/SafeZoneController.h"
#include "player/PlayerInventory.h"
#include "player/PlayerVitals.h"

namespace Zor::Content {
namespace {

using engine::GameObject;
using engine::Vector3;

constexpr int kModularBots = 9;

class ModularBotContentTest : public testing::MatchSceneTest {};

TEST_F(ModularBotContentTest, TheBuildersMakeBotParticipantsWithTheirAuthoredParts) {
  BootMatchScene();
  auto* zone = engine::FindObjectOfType<BattleRoyale::SafeZoneController>();
  // The options are filled by position, so this follows the field order of ModularBotOptions:
  // zone, level of detail, drop, drop targets.
  GameObject* modular = BuildModularBot({10, 0, 10}, "Modular 1", {zone, true, true, {}});
  auto* participant = modular->GetComponent<BattleRoyale::MatchParticipant>();
  ASSERT_NE(participant, nullptr);
  EXPECT_TRUE(participant->IsBot());
  EXPECT_EQ(participant->DisplayName(), "Modular 1");
  auto* inventory = modular->GetComponent<Inventory::PlayerInventory>();
  EXPECT_EQ(inventory->Medkits(), 2);
  EXPECT_NE(inventory->SecondaryWeapon(), nullptr);
  EXPECT_EQ(inventory->ActiveWeapon(), inventory->PrimaryWeapon());
  auto* brain = modular->GetComponent<Bots::BotBrain>();
  EXPECT_EQ(brain->safeZone.get(), zone);
  // Combat carries the stock rifle, so the brain's Normal profile tuned it (no fallback took over).
  auto* combat = modular->GetComponent<Bots::BotCombat>();
  EXPECT_EQ(combat->Weapon()->weaponId, BattleRoyale::MatchSceneAssembler::BuildPrimaryConfig(0)->weaponId);
  EXPECT_FLOAT_EQ(combat->aimErrorDegrees, 2.2f);
  EXPECT_FLOAT_EQ(combat->burstPauseMin, 0.2f);
  EXPECT_FLOAT_EQ(combat->burstPauseMax, 0.75f);
  EXPECT_NE(modular->GetComponent<Bots::BotAiLod>(), nullptr);
  ASSERT_NE(modular->GetComponent<Bots::BotDropController>(), nullptr);
  EXPECT_EQ(modular->layer(), kBotLayer);

  GameObject* meshBot = BuildNavMeshBot({-10, 0, 10}, "Mesh 1", zone);
  EXPECT_TRUE(meshBot->GetComponent<BattleRoyale::MatchParticipant>()->IsBot());
  EXPECT_NE(meshBot->GetComponent<Bots::BotController>()->weapon.get(), nullptr);
  // Gives the agent time to settle on the mesh before it is asked.
  RunFor(0.5);
  EXPECT_TRUE(meshBot->GetComponent<engine::NavMeshAgent>()->isOnNavMesh());
}

TEST_F(ModularBotContentTest, InAnOfflineMatchModularBotsRideLandAndFightThePlayerButNeverShootAtHimInTheAir) {
  // Nine modular bots placed in the scene before the assembler runs (so it adds no production bots), dropping on
  // three authored areas near the end of the route.
  engine::SceneManager::RegisterScene("Match", [] {
    // The ordinary scene is built first and the landing areas and bots are added to it, all under
    // the scene name Match, so they exist from the moment the scene loads.
    BuildMatchScene();
    std::vector<engine::Ref<engine::Transform>> targets;
    for (const Vector3& p : {Vector3(20, 0, -20), Vector3(40, 0, -40), Vector3(10, 0, -45)}) {
      GameObject* t = GameObject::Create("BotDropArea");
      t->transform()->SetPosition(p);
      targets.emplace_back(t->transform());
    }
    for (int i = 0; i < kModularBots; ++i) {
      ModularBotOptions options;
      options.withDrop = true;
      options.dropTargets = targets;
      // The bots start in a row at x 0, 3 and so on to 24, with z 60, named Modular 1 to Modular
      // 9.
      BuildModularBot({static_cast<float>(i) * 3.0f, 0, 60}, "Modular " + std::to_string(i + 1), options);
    }
  });
  BootMatchScene();
  auto* plane = engine::FindObjectOfType<BattleRoyale::DropPlaneController>();
  ASSERT_NE(plane, nullptr);
  engine::Transform* cabin = plane->transform()->Find("CabinAnchor");
  ASSERT_NE(cabin, nullptr);
  BattleRoyale::MatchParticipant* local = BattleRoyale::MatchSceneAssembler::FindLocalPlayer();
  ASSERT_NE(local, nullptr);
  GameObject* player = local->gameObject();
  // The modular bots' perception has only layer 8 in its target mask, so without this call they
  // would have nobody to look for.
  DressAsAuthoredPlayer(player);
  auto* zone = engine::FindObjectOfType<BattleRoyale::SafeZoneController>();

  std::vector<GameObject*> bots;
  int production = 0;
  for (auto* participant : engine::FindObjectsOfType<BattleRoyale::MatchParticipant>()) {
    if (!participant->IsBot()) continue;
    // Both kinds are bot participants; a BotBrain is what marks the modular ones, so the rest
    // count as production bots.
    if (participant->GetComponent<Bots::BotBrain>()) {
      bots.push_back(participant->gameObject());
    } else {
      ++production;
    }
  }
  ASSERT_EQ(bots.size(), static_cast<std::size_t>(kModularBots));
  EXPECT_EQ(production, 0);
  // Boarding is the match core's: the bots take their seats on the flying plane as the player did.
  for (GameObject* bot : bots) {
    // The bots were built without a zone, as none could be looked up then. Configure takes the
    // zone and both masks together, so the builder's masks are repeated here.
    bot->GetComponent<Bots::BotBrain>()->Configure(zone, engine::LayerMask::Everything(),
                                                   engine::LayerMask(1 << kCoverLayer));
    auto* seat = bot->GetComponent<BattleRoyale::DropPlanePassenger>();
    seat->Configure(plane, cabin);
    ASSERT_TRUE(seat->IsAboard());
  }

  auto* vitals = player->GetComponent<Player::PlayerVitals>();
  auto* seat = player->GetComponent<BattleRoyale::DropPlanePassenger>();
  auto* chute = player->GetComponent<BattleRoyale::ParachuteController>();
  // Either component may be absent; a missing one counts as not being in the air.
  auto inTheAir = [&] { return (seat && seat->IsAboard()) || (chute && chute->IsActive()); };
  int hitsInTheAir = 0;
  int hitsByBots = 0;
  vitals->DamagedDetailed.Add([&](float, Vector3, GameObject* source) {
    // Damage without a source, or from something that carries no BotCombat, is not a modular bot's
    // shot and must not count.
    if (!source || !source->GetComponent<Bots::BotCombat>()) return;
    ++hitsByBots;
    if (inTheAir()) ++hitsInTheAir;
  });
  // Stops at the third bot hit or at the player's death; 240 is the limit that keeps a match
  // without a fight from running on.
  const bool fought = RunUntil(
      [&] { return hitsByBots >= 3 || !vitals->IsAlive(); },
      240.0);
  EXPECT_TRUE(fought) << "the bots never shot the player";
  EXPECT_EQ(hitsInTheAir, 0);
  for (GameObject* bot : bots) {
    auto* drop = bot->GetComponent<Bots::BotDropController>();
    EXPECT_TRUE(drop->Landed()) << bot->name();
    EXPECT_TRUE(bot->GetComponent<BattleRoyale::DropPlanePassenger>()->HasJumped());
  }
  EXPECT_FALSE(inTheAir());
}

}  // namespace
}  // namespace Zor::Content
