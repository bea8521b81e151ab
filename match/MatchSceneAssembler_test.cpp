/*
 * Runs the match assembly inside small scenes and checks the objects, links and log lines it
 * leaves behind. A test loads a scene named "Match" through LoadMatch, with a builder that
 * supplies the authored objects, and then either creates the assembler or calls single static
 * steps. Because creating the assembler runs the whole sequence, the results are read straight
 * afterwards without another frame. The cases differ in what already exists beforehand: authored
 * objects, a camera, bots, a bot template, an online room or a stored loadout.
 */
#include "match/MatchSceneAssembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "bots/BotSpawner.h"
#include "bots/ProductionBotAgent.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Resources.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/Camera.h"
#include "engine/testing/EngineTest.h"
#include "hud/BattleRoyaleHud.h"
#include "match/AirdropController.h"
#include "match/DropPhaseCoordinator.h"
#include "match/DropPlaneController.h"
#include "match/DropPlanePassenger.h"
#include "match/MatchManager.h"
#include "match/SafeZoneController.h"
#include "match/SafeZoneDamageApplier.h"
#include "player/HitscanWeapon.h"
#include "player/PlayerDamageable.h"
#include "player/PlayerEquipment.h"
#include "player/PlayerInventory.h"

namespace Zor::BattleRoyale {
namespace {

// Shared scaffolding: scene loading, the assembler, and the optional ingredients (camera, bot
// template, authored bots) that a test adds to steer which branch of the assembly runs.
class MatchSceneAssemblerTest : public engine::testing::EngineTest {
 protected:
  void TearDown() override {
    // The ring test expects no bot to spawn because this path resolves to nothing, so a template
    // registered by an earlier test must not remain.
    engine::Resources::Unregister("Bots/BotProduction");
    EngineTest::TearDown();
  }
  /// Loads a scene named "Match" built by `builder` (an empty one without).
  void LoadMatch(engine::SceneManager::Builder builder = {}) {
    // Looping tests register the same scene name again with another builder. Each load replaces
    // the previous scene, otherwise the bots of one case would be counted in the next.
    engine::SceneManager::RegisterScene("Match", std::move(builder));
    engine::SceneManager::LoadScene("Match");
    Step();
  }
  // AddComponent returns only after Awake has run the full assembly, so whatever a test wants the
  // assembler to find must exist before this call.
  MatchSceneAssembler* Assemble() {
    return engine::GameObject::Create("MatchSceneAssembler")->AddComponent<MatchSceneAssembler>().get();
  }
  // Lists root objects only. Anything parented during assembly, such as the player seated in the
  // plane, is missing from the result.
  static std::vector<std::string> RootNames() {
    std::vector<std::string> names;
    for (auto* go : engine::SceneManager::GetActiveScene().GetRootGameObjects()) names.push_back(go->name());
    return names;
  }
  // Starter weapons need a gameplay camera; a scene without this one leaves the player unarmed and
  // logs that.
  static void Camera() {
    engine::GameObject::Create("Main Camera")->AddComponent<engine::Camera>()->gameObject()->SetTag("MainCamera");
  }
  // Makes offline bots spawnable. A test that skips this call still gets the spawner and its ring
  // points, but no bots.
  static void RegisterBotTemplate() {
    engine::Resources::RegisterTemplate("Bots/BotProduction", [] {
      auto* bot = engine::GameObject::Create("BotProduction");
      bot->AddComponent<engine::CharacterController>();
      bot->AddComponent<Player::PlayerVitals>();
      bot->AddComponent<Player::PlayerEquipment>();
      bot->AddComponent<MatchParticipant>();
      bot->AddComponent<Player::PlayerDamageable>();
      bot->AddComponent<SafeZoneDamageApplier>();
      bot->AddComponent<Bots::ProductionBotAgent>();
      return bot;
    });
  }
  // Creates participants flagged as bots and nothing more, which is enough for them to count
  // towards the offline population.
  static void AuthoredBots(int count) {
    for (int i = 0; i < count; ++i) {
      auto* go = engine::GameObject::Create("AuthoredBot");
      go->AddComponent<MatchParticipant>()->ConfigureAsBot("Bot");
    }
  }
  // Counts authored and spawned bots alike and leaves out the local player, so the result compares
  // directly with existing plus spawned.
  static int Bots() {
    int n = 0;
    for (auto* p : engine::FindObjectsOfType<MatchParticipant>()) n += p->IsBot() ? 1 : 0;
    return n;
  }
};

// Pins the complete result for a scene that offers nothing to find, so each find-or-create step
// has to take its create branch.
TEST_F(MatchSceneAssemblerTest, EmptySceneGetsTheWholeMatchInItsFixedOrder) {
  LoadMatch();
  MatchSceneAssembler* assembler = Assemble();
  const std::vector<std::string> expected = {
      // The fallback player is made fourth, and rides under the plane's cabin by the time the list is read.
      "MatchSceneAssembler",
      "MatchManager",
      "RuntimeSafeZone",
      "RuntimeAirdrops",
      "RuntimeSafetyGround",
      "CindrelTransportPlane",
      "DropRouteStart",
      "DropRouteEnd",
      "DropPhaseCoordinator",
      "Cindrel_SkyBackdrop",
      "CindrelIsland_Vehicles",
      "Zor_MobileQualityTier",
      "CindrelIsland_MobileOptimizer",
      "CindrelIsland_SpawnBalance",
      "CindrelIsland_LootBalance",
      "RuntimeLootDirector",
      "MobileCombatHUD",
      "RuntimeOfflineBotSpawner",
      "RuntimeOfflineBotSpawnRing",
      "ResultsCanvas",
      "MatchResultsController",
      "Zor_RuntimeStatusHudInstaller",
      "RuntimeStatusHUD",
      "MatchProgressReporter"};
  // Compares the whole ordered list: an extra, missing or reordered root object fails here, so a
  // change to the assembly sequence must update the list too.
  EXPECT_EQ(RootNames(), expected);

  // The fallback player, with every gameplay component, boarded on the plane.
  MatchParticipant* local = assembler->LocalParticipant();
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->gameObject()->name(), "RuntimeLocalPlayer");
  // The root list cannot show when the player was made, so the instance ids stand in for it: the
  // lower id belongs to the object created first.
  EXPECT_LT(local->gameObject()->GetInstanceID(), engine::GameObject::Find("RuntimeSafetyGround")->GetInstanceID());
  EXPECT_TRUE(local->IsLocalPlayer());
  auto* controller = local->GetComponent<engine::CharacterController>();
  EXPECT_FLOAT_EQ(controller->height(), 2.0f);
  EXPECT_FLOAT_EQ(controller->radius(), 0.45f);
  // With height 2 and the centre at y 1, the capsule spans y 0 to 2, which puts its foot at the
  // object's origin.
  EXPECT_EQ(controller->center(), engine::Vector3(0, 1, 0));
  // Only the local player is registered: no bot template exists in this test, so the spawner adds
  // nobody.
  EXPECT_EQ(MatchManager::Instance()->TotalParticipants(), 1);
  auto* passenger = local->GetComponent<DropPlanePassenger>();
  ASSERT_NE(passenger, nullptr);
  EXPECT_TRUE(passenger->IsAboard());
  auto* plane = engine::FindObjectOfType<DropPlaneController>();
  EXPECT_EQ(local->transform()->parent(), plane->transform()->Find("CabinAnchor"));
  EXPECT_EQ(plane->transform()->Find("CabinAnchor")->localPosition(), engine::Vector3(0, 0, -1.5f));
  EXPECT_NEAR(plane->EstimatedRouteDuration(), 36.0f, 1e-3f);
  EXPECT_EQ(engine::FindObjectOfType<DropPhaseCoordinator>()->localPassenger.get(), passenger);

  // The zone runs the default plan (no plan asset) from set-up.
  auto* zone = engine::FindObjectOfType<SafeZoneController>();
  EXPECT_EQ(zone->PhaseIndex(), 0);
  EXPECT_TRUE(log().Contains("ZOR Match: Vorudodo safe-zone plan is missing; emergency default plan is active.",
                             engine::LogType::Error));
  auto* airdrops = engine::FindObjectOfType<AirdropController>();
  ASSERT_EQ(airdrops->dropPoints.size(), 4u);
  // Point names count from zero, so index 1 carries the suffix 01.
  EXPECT_EQ(airdrops->dropPoints[1]->gameObject()->name(), "AirdropPoint_01");
  EXPECT_EQ(airdrops->dropPoints[1]->position(), engine::Vector3(-18, 0, 22));
  ASSERT_NE(airdrops->transform()->Find("RuntimeAirdropTemplate"), nullptr);
  EXPECT_FALSE(airdrops->transform()->Find("RuntimeAirdropTemplate")->gameObject()->activeSelf());

  // No camera in an empty scene: unarmed, but the later steps ran.
  EXPECT_TRUE(log().Contains("ZOR Match: starter weapon could not be created because no gameplay camera exists."));
  EXPECT_EQ(local->GetComponent<Inventory::PlayerInventory>()->PrimaryWeapon(), nullptr);
  EXPECT_TRUE(log().Contains("ZOR Match: authored BattleRoyaleHud not found", engine::LogType::Warning));
  EXPECT_TRUE(log().Contains("ZOR Match: runtime path ready"));
  EXPECT_EQ(MatchManager::Instance()->Phase(), MatchManager::MatchPhase::Waiting);  // no second participant yet
}

// The counterpart of the empty scene: where an authored object exists, the assembly must adopt it
// and create no rival.
TEST_F(MatchSceneAssemblerTest, AuthoredSceneKeepsItsOwnObjects) {
  auto authoredPlan = std::make_shared<SafeZonePlan>();
  // A radius chosen to be recognisable, so that the check on CurrentRadius proves the zone runs
  // this plan and not the default one.
  authoredPlan->initialRadius = 120.0f;
  LoadMatch([authoredPlan] {
    Camera();
    engine::GameObject::Create("AuthoredManager")->AddComponent<MatchManager>();
    auto* zone = engine::GameObject::Create("AuthoredZone")->AddComponent<SafeZoneController>().get();
    zone->plan = authoredPlan;
    engine::GameObject::Create("AuthoredAirdrops")->AddComponent<AirdropController>();
    engine::GameObject::Create("AuthoredPlane")->AddComponent<DropPlaneController>();
    auto* player = engine::GameObject::Create("AuthoredPlayer");
    auto* participant = player->AddComponent<MatchParticipant>().get();
    participant->isLocalPlayer = true;
    engine::GameObject::Create("AuthoredHud")->AddComponent<Hud::BattleRoyaleHud>();
  });
  MatchSceneAssembler* assembler = Assemble();
  // These are the names the create branches use. The authored manager is called "AuthoredManager",
  // so finding a "MatchManager" object would mean a second manager had been made.
  for (const char* name : {"RuntimeSafeZone", "RuntimeAirdrops", "CindrelTransportPlane", "RuntimeLocalPlayer",
                           "MatchManager", "RuntimeSafetyGround"}) {
    EXPECT_EQ(engine::GameObject::Find(name), nullptr) << name;
  }
  EXPECT_EQ(assembler->LocalParticipant()->gameObject()->name(), "AuthoredPlayer");
  EXPECT_EQ(engine::FindObjectOfType<SafeZoneController>()->Plan(), authoredPlan);
  EXPECT_FLOAT_EQ(engine::FindObjectOfType<SafeZoneController>()->CurrentRadius(), 120.0f);
  auto* plane = engine::GameObject::Find("AuthoredPlane");
  ASSERT_NE(plane->transform()->Find("CabinAnchor"), nullptr);  // made at the authored plane's origin
  EXPECT_EQ(plane->transform()->Find("CabinAnchor")->localPosition(), engine::Vector3::zero());
  auto* player = engine::GameObject::Find("AuthoredPlayer");
  // The authored player starts with a MatchParticipant alone, so these components can only have
  // come from the assembly filling in what was missing.
  EXPECT_NE(player->GetComponent<ParachuteController>(), nullptr);
  EXPECT_NE(player->GetComponent<SafeZoneDamageApplier>(), nullptr);
  auto* hud = engine::FindObjectOfType<Hud::BattleRoyaleHud>();
  // The HUD must hold the very instances found on this player and in this scene, hence the pointer
  // comparisons.
  EXPECT_EQ(hud->Vitals(), player->GetComponent<Player::PlayerVitals>());
  EXPECT_EQ(hud->Inventory(), player->GetComponent<Inventory::PlayerInventory>());
  EXPECT_EQ(hud->Manager(), engine::FindObjectOfType<MatchManager>());
  EXPECT_EQ(hud->Player(), player->transform());
  EXPECT_FALSE(log().Contains("authored BattleRoyaleHud not found"));
}

// Calls the loadout step directly on a fresh player for each stored value, without running the
// rest of the assembly.
TEST_F(MatchSceneAssemblerTest, StarterLoadoutFollowsTheStoredChoice) {
  struct Case {
    int stored;
    const char* primaryName;
    int primaryReserve;
    int medkits;
  };
  // Stored values outside 0 to 2 are clamped: -3 gives the same row as 0, and 7 the same as 2.
  // Loadout 1 differs in medical kits, loadout 2 in reserve ammunition.
  const std::vector<Case> cases = {{0, "Assault Rifle", 90, 2},
                                   {1, "Scout DMR", 90, 3},
                                   {2, "Heavy LMG", 120, 2},
                                   {-3, "Assault Rifle", 90, 2},
                                   {7, "Heavy LMG", 120, 2}};
  LoadMatch([] { Camera(); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // Must be stored before the step runs, since the step reads the choice when it arms the
    // player.
    engine::PlayerPrefs::SetInt("zor.loadout", c.stored);
    auto* go = engine::GameObject::Create("Player");
    go->AddComponent<MatchParticipant>();
    go->AddComponent<Inventory::PlayerInventory>();
    MatchSceneAssembler::EnsureStarterCombatLoadout(go);
    auto* inventory = go->GetComponent<Inventory::PlayerInventory>();
    ASSERT_NE(inventory->PrimaryWeapon(), nullptr);
    ASSERT_NE(inventory->SecondaryWeapon(), nullptr);
    EXPECT_EQ(inventory->PrimaryWeapon()->Config()->displayName, c.primaryName);
    EXPECT_EQ(inventory->SecondaryWeapon()->Config()->displayName, "Viper SMG");
    EXPECT_EQ(inventory->PrimaryAmmo(), c.primaryReserve);
    EXPECT_EQ(inventory->SecondaryAmmo(), 128);
    EXPECT_EQ(inventory->Medkits(), c.medkits);
    auto* rifle = go->transform()->Find("RuntimePrimaryRifle");
    EXPECT_EQ(rifle->localPosition(), engine::Vector3(0.42f, 1.25f, 0.42f));
    EXPECT_EQ(rifle->Find("Muzzle")->localPosition(), engine::Vector3(0, 0, 0.86f));
    EXPECT_EQ(go->transform()->Find("RuntimeSecondarySmg/Muzzle")->localPosition(), engine::Vector3(0, 0, 0.62f));

    // An armed player gets nothing more.
    MatchSceneAssembler::EnsureStarterCombatLoadout(go);
    // The two children are the primary and the secondary weapon; a third would mean the second
    // call had armed the player again.
    EXPECT_EQ(go->transform()->childCount(), 2);
    engine::DestroyImmediate(go);
  }
}

// The target is a total, not a number to add: 8 authored bots lead to 1 spawned, while 10 stay 10
// because surplus bots are not removed.
TEST_F(MatchSceneAssemblerTest, OfflineBotsTopTheSceneUpToNineOnTheRing) {
  // bots already in the scene, bots spawned
  const std::vector<std::pair<int, int>> cases = {{0, 9}, {8, 1}, {9, 0}, {10, 0}};
  RegisterBotTemplate();
  for (const auto& [existing, spawned] : cases) {
    SCOPED_TRACE(existing);
    // The count is copied through an init capture because C++17 does not allow a lambda to capture
    // a structured binding by name.
    LoadMatch([n = existing] { AuthoredBots(n); });
    Assemble();
    EXPECT_EQ(Bots(), existing + spawned);
    auto* spawnerObject = engine::GameObject::Find("RuntimeOfflineBotSpawner");
    // With nine or more bots already present there is nothing to top up, and not even the spawner
    // object is created.
    if (existing > 8) {
      EXPECT_EQ(spawnerObject, nullptr);
      continue;
    }
    ASSERT_NE(spawnerObject, nullptr);
    EXPECT_EQ(spawnerObject->GetComponent<Bots::BotSpawner>()->SpawnedCount(), spawned);
    EXPECT_TRUE(log().Contains("ZOR Match: offline battle royale population ready with " +
                               std::to_string(existing + spawned) + " bots plus the local player."));
  }
}

// An object with the spawner's name is reused, but its single authored point must give way to the
// nine ring points.
TEST_F(MatchSceneAssemblerTest, RingPointsReplaceAnAuthoredSpawnersPoints) {
  LoadMatch([] {
    auto* go = engine::GameObject::Create("RuntimeOfflineBotSpawner");
    auto* spawner = go->AddComponent<Bots::BotSpawner>().get();
    spawner->spawnPoints = {engine::GameObject::Create("Authored")->transform()};
  });
  Assemble();
  auto* spawner = engine::GameObject::Find("RuntimeOfflineBotSpawner")->GetComponent<Bots::BotSpawner>();
  ASSERT_EQ(spawner->spawnPoints.size(), 9u);
  for (int i = 0; i < 9; ++i) {
    engine::Transform* point = spawner->spawnPoints[i].get();
    EXPECT_EQ(point->gameObject()->name(), "OfflineBotSpawn_0" + std::to_string(i));
    // The distance cycles through 58, 69 and 80 while the angle advances 40 degrees per point.
    // Point 4, for example, has d = 69 at 160 degrees, so x is about -64.8 and z about 23.6.
    const float d = 58.0f + 11.0f * static_cast<float>(i % 3);
    const float theta = static_cast<float>(i) * 2.0f * 3.14159265f / 9.0f;
    EXPECT_NEAR(point->position().x, d * std::cos(theta), 1e-3f);
    EXPECT_NEAR(point->position().y, 6.0f, 1e-5f);
    EXPECT_NEAR(point->position().z, d * std::sin(theta), 1e-3f);
    // Both vectors have length 1, so a dot product of 1 means the point faces the world origin
    // exactly, including the slight downward tilt from y 6.
    EXPECT_NEAR(engine::Vector3::Dot(point->forward(), -point->position().normalized()), 1.0f, 1e-4f);
  }
  // The template is missing: no bot, and the log states the bots really in the scene.
  EXPECT_TRUE(log().Contains("ZOR Match: offline battle royale population ready with 0 bots plus the local player."));
}

// A room with a match id but no signed-in session is offline: it still gets its offline bots.
TEST_F(MatchSceneAssemblerTest, OfflineBotsStopOnlyForASignedInOnlineRoom) {
  RegisterBotTemplate();
  const std::vector<std::pair<bool, int>> cases = {{false, 9}, {true, 0}};  // signed in, bots
  for (const auto& [signedIn, bots] : cases) {
    SCOPED_TRACE(signedIn);
    LoadMatch([] {});
    auto* room = engine::GameObject::Create("MatchRoomState")->AddComponent<Backend::MatchRoomState>().get();
    room->SetMatch("match-1", "solo", "eu", 10, 2);
    // Nothing in the loop clears the session again, so the signed-out case has to come first in
    // the list.
    if (signedIn) Backend::SupabaseSession::Save("access", "refresh", "user-1");
    Assemble();
    // The template is registered in both cases, so zero bots can only result from the room
    // counting as online.
    EXPECT_EQ(Bots(), bots);
    engine::DestroyImmediate(room->gameObject());
  }
}

TEST_F(MatchSceneAssemblerTest, StepsIgnoreAMissingPlayer) {
  LoadMatch();
  auto* gone = engine::GameObject::Create("Gone");
  // Gives a pointer that is not null but whose object has been destroyed, a case that a plain null
  // comparison would let through.
  engine::Destroy(gone);
  // The cast gives both list elements the same type, without which the braced list could not be
  // deduced.
  for (engine::GameObject* player : {static_cast<engine::GameObject*>(nullptr), gone}) {
    MatchSceneAssembler::EnsureGameplayComponents(player);
    MatchSceneAssembler::EnsureStarterCombatLoadout(player);
    MatchSceneAssembler::EnsureDropFlow(player);
    MatchSceneAssembler::WireExistingHud(player);
  }
  EXPECT_EQ(engine::FindObjectOfType<DropPlaneController>(), nullptr);
  // The scene has no HUD, so WireExistingHud would have logged a warning had it gone past its
  // player check.
  EXPECT_EQ(log().Count(engine::LogType::Warning), 0);
}

}  // namespace
}  // namespace Zor::BattleRoyale
