/*
 * Boots the Match, Lobby and AuthorityTrial scenes in a test engine and checks what stands in
 * them. Each test follows the same order: boot, run at least one frame, then look objects up by
 * name or by component type. Four tests share BootMatch, while the lobby and trial tests call
 * SceneManager::Boot themselves because they start elsewhere. The checks compare exact object
 * names, counts, positions and tuning values, so a rename or a retuned plan has to be matched
 * here.
 */
#include "content/Scenes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <utility>

#include "bots/BotSpawner.h"
#include "content/Content.h"
#include "content/testing/MatchSceneTest.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/testing/EngineTest.h"
#include "hud/DirectionalCueRuntime.h"
#include "hud/KillFeedController.h"
#include "hud/OpticOverlayRuntime.h"
#include "hud/NearbyLootPanelRuntime.h"
#include "hud/RuntimeBackpackPanel.h"
#include "hud/RuntimeMiniMapInstaller.h"
#include "hud/RuntimeSpectatorController.h"
#include "hud/SquadDropFollowHudRuntime.h"
#include "hud/SquadTeamHudRuntime.h"
#include "match/DropPlaneController.h"
#include "match/MatchSceneAssembler.h"
#include "match/MatchSceneAutoBootstrap.h"
#include "match/SafeZoneController.h"
#include "match/SafeZonePlan.h"
#include "networking/AuthoritativeWorldClockSync.h"
#include "networking/CloudflareWebSocketTransport.h"
#include "networking/NetworkThrowableRuntime.h"
#include "networking/NetworkWorldStateCache.h"
#include "networking/QamAuthorityTrialRuntime.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"

namespace Zor::Content {
namespace {

using engine::Vector3;

// Booting is a helper and not part of SetUp, so that a test can first prepare state, such as a
// cached world state, or start in another scene.
class ScenesTest : public testing::MatchSceneTest {
 protected:
  /// Boots "Match" and runs its first frame.
  void BootMatch() {
    BootMatchScene();
    Step();
  }
  /// True when a ray straight down from high above (x, z) lands on the scene's "Ground" at height 0.
  static bool GroundUnder(float x, float z) {
    engine::RaycastHit hit;
    // The ray starts at height 500 and is 1000 long, so it reaches down to -500 and cannot miss
    // ground at 0 for being too short. The hit it reports must be the ground itself: a roof or
    // prop over the point makes the answer false, even with ground below it.
    if (!engine::Physics::Raycast(Vector3(x, 500.0f, z), Vector3::down(), hit, 1000.0f)) return false;
    return hit.collider->gameObject()->name() == "Ground" && std::abs(hit.point.y) < 1e-3f;
  }
};

TEST_F(ScenesTest, TheMatchFliesTheAssemblersDropRouteOverGroundThatHoldsEverySpawnRing) {
  BootMatch();
  // The scene brings no plane of its own: the only one is the assembler's, 36 s at 145 m.
  ASSERT_EQ(engine::FindObjectsOfType<BattleRoyale::DropPlaneController>().size(), 1u);
  auto* plane = engine::FindObjectOfType<BattleRoyale::DropPlaneController>();
  // The two ends checked below lie 142 m apart in x and 72 m in z, about 159.2 m in a straight
  // line. Moving either end can therefore change this duration as well as the positions.
  EXPECT_NEAR(plane->EstimatedRouteDuration(), 36.0f, 1e-3f);
  EXPECT_TRUE(plane->IsFlying());
  const Vector3 start = engine::GameObject::Find("DropRouteStart")->transform()->position();
  const Vector3 end = engine::GameObject::Find("DropRouteEnd")->transform()->position();
  EXPECT_EQ(start, Vector3(-112.0f, 145.0f, -96.0f));
  EXPECT_EQ(end, Vector3(30.0f, 145.0f, -24.0f));

  // Ground under both ends of the route and round the bot spawner's fallback ring at its outer radius.
  EXPECT_TRUE(GroundUnder(start.x, start.z));
  EXPECT_TRUE(GroundUnder(end.x, end.z));
  auto* spawner = engine::GameObject::Find("RuntimeOfflineBotSpawner")->GetComponent<Bots::BotSpawner>();
  ASSERT_NE(spawner, nullptr);
  const Vector3 centre = spawner->transform()->position();
  // The extra 5 m takes the samples from the ring's nominal radius to its outer edge.
  const float r = spawner->fallbackRingRadius + 5.0f;
  // Four points on the axes and one on the diagonal. 0.7071 is about the square root of one half,
  // so the diagonal point is also r from the centre: with r = 100 it is (70.71, -70.71), whose
  // length is 100.
  for (const auto& [dx, dz] : {std::pair{r, 0.0f}, {-r, 0.0f}, {0.0f, r}, {0.0f, -r}, {r * 0.7071f, -r * 0.7071f}}) {
    EXPECT_TRUE(GroundUnder(centre.x + dx, centre.z + dz)) << dx << ", " << dz;
  }
}

/// The scene holds one T, on the object `name`.
template <class T>
void ExpectOneOn(std::string_view name) {
  engine::GameObject* go = engine::GameObject::Find(name);
  ASSERT_NE(go, nullptr) << name;
  // The count is settled before the comparison below, so the lookup by type has just one
  // candidate. The comparison then fails if that one component sits on another object, since
  // GetComponent on the named object does not return it.
  ASSERT_EQ(engine::FindObjectsOfType<T>().size(), 1u) << name;
  EXPECT_EQ(go->GetComponent<T>(), engine::FindObjectOfType<T>()) << name;
}

// Booted without the start-up hooks, as a match entered from the lobby is: the scene's own overlays are there.
TEST_F(ScenesTest, TheMatchCarriesTheSelfInstallingOverlays) {
  BootMatch();
  ExpectOneOn<Hud::KillFeedController>("QAM_KillFeedRuntime");
  ExpectOneOn<Hud::DirectionalCueRuntime>("QAM_DirectionalCueRuntime");
  ExpectOneOn<Hud::OpticOverlayRuntime>("QAM_OpticOverlayRuntime");
  ExpectOneOn<Hud::RuntimeSpectatorController>("QAM_RuntimeSpectator");
  EXPECT_TRUE(engine::FindObjectOfType<Hud::KillFeedController>()->RuntimeReady());
}

TEST_F(ScenesTest, AMatchEnteredFromTheLobbyCarriesTheLootSquadAndMinimapPieces) {
  // Only the scene lifecycle hook is passed in here, and the match is reached by a scene load
  // instead of being booted directly.
  engine::SceneManager::Boot("Lobby", {{"lifecycle", &BattleRoyale::MatchSceneAutoBootstrap::RegisterSceneLifecycle}},
                             {});
  Step();
  // The panel must be absent in the lobby. Without this check, a panel already made there could
  // pass for one that came with the match.
  EXPECT_EQ(engine::FindObjectOfType<Hud::NearbyLootPanelRuntime>(), nullptr);
  engine::SceneManager::LoadScene("Match");
  Step();
  Step();
  ExpectOneOn<Hud::NearbyLootPanelRuntime>("QAM_NearbyLootPanelRuntime");
  ExpectOneOn<Hud::RuntimeBackpackPanel>("QAM_RuntimeBackpack");
  ExpectOneOn<Hud::SquadDropFollowHudRuntime>("SquadDropFollowHudRuntime");
  ExpectOneOn<Hud::SquadTeamHudRuntime>("SquadTeamHudRuntime");
  ExpectOneOn<Hud::RuntimeMiniMapInstaller>("Zor_RuntimeMiniMap");
  EXPECT_TRUE(engine::FindObjectOfType<Hud::NearbyLootPanelRuntime>()->HasUi());
  EXPECT_TRUE(engine::FindObjectOfType<Hud::RuntimeBackpackPanel>()->RuntimeReady());
  EXPECT_TRUE(engine::FindObjectOfType<Hud::SquadDropFollowHudRuntime>()->RuntimeReady());
  EXPECT_TRUE(engine::FindObjectOfType<Hud::SquadTeamHudRuntime>()->RuntimeReady());
}

TEST_F(ScenesTest, TheMatchCarriesTheWorldClockWhichAnOfflineMatchLeavesWithoutAClock) {
  // A world state cached by an earlier online match (a disconnect keeps it).
  Networking::NetworkWorldState cached;
  // These times put the cached match 100 s past its start, so a clock wrongly taken from the cache
  // would have a plausible value to run on.
  cached.startedAt = 1000.0;
  cached.serverNow = 1100.0;
  // The cache is filled before the boot, so the stale state is already there when the scene's
  // components first run.
  Networking::NetworkWorldStateCache::Set(cached);
  BootMatch();
  ExpectOneOn<Networking::AuthoritativeWorldClockSync>("AuthoritativeWorldClockSync");
  ExpectOneOn<Networking::NetworkThrowableRuntime>("QAM_NetworkThrowableRuntime");
  // A full second of frames gives the clock sync and the zone controller time to pick up the
  // cached state, if they were going to.
  RunFor(1.0);
  // The scene's relay transport (there for online matches) never connects in an offline one.
  for (auto* transport : engine::FindObjectsOfType<Networking::CloudflareWebSocketTransport>()) {
    EXPECT_FALSE(transport->IsConnected());
  }
  // Both ends are checked: the sync has no clock to offer, and the safe zone does not run on an
  // authoritative one.
  EXPECT_FALSE(engine::FindObjectOfType<Networking::AuthoritativeWorldClockSync>()->HasClock());
  EXPECT_FALSE(engine::FindObjectOfType<BattleRoyale::SafeZoneController>()->UsesAuthoritativeClock());
}

TEST_F(ScenesTest, TheMatchLoadsTheAuthoredSafeZonePlanWithTheDefaultValues) {
  BootMatch();
  EXPECT_FALSE(log().Contains("safe-zone plan is missing"));
  // The text is matched as written, so changing the log message's wording breaks this test even
  // when the plan is right.
  EXPECT_TRUE(log().Contains("ZOR Match: Vorudodo safe-zone plan loaded. initialRadius=190 phases=6"));

  auto plan = engine::Resources::Load<BattleRoyale::SafeZonePlan>(BattleRoyale::MatchSceneAssembler::kSafeZonePlanPath);
  ASSERT_NE(plan, nullptr);
  // This compares identity, not contents: the controller must hold the very object that the
  // resource path yields, and a separate plan with equal values would fail.
  EXPECT_EQ(engine::FindObjectOfType<BattleRoyale::SafeZoneController>()->Plan(), plan);
  EXPECT_EQ(plan->initialRadius, 190.0f);
  // wait, shrink, radius factor, centre shift factor, damage per second
  const float expected[][5] = {{90, 70, 0.72f, 0.35f, 1}, {65, 55, 0.55f, 0.45f, 2},  {50, 45, 0.42f, 0.55f, 4},
                               {35, 35, 0.30f, 0.65f, 7}, {25, 28, 0.18f, 0.75f, 11}, {15, 22, 0.08f, 0.85f, 16}};
  // A wrong phase count stops the test here, before the loop indexes the plan by the table's
  // length. Over the six rows the waits add up to 280 s and the shrinks to 255 s.
  ASSERT_EQ(plan->phases.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    // Adds the phase index to any failure message, since the five checks below read the same for
    // every phase.
    SCOPED_TRACE(i);
    const auto& phase = plan->phases[i];
    EXPECT_FLOAT_EQ(phase.waitSeconds, expected[i][0]);
    EXPECT_FLOAT_EQ(phase.shrinkSeconds, expected[i][1]);
    EXPECT_FLOAT_EQ(phase.radiusFactor, expected[i][2]);
    EXPECT_FLOAT_EQ(phase.centerShiftFactor, expected[i][3]);
    EXPECT_FLOAT_EQ(phase.damagePerSecond, expected[i][4]);
  }
}

}  // namespace
}  // namespace Zor::Content

namespace Zor::Content {
namespace {

TEST_F(ScenesTest, TheAuthorityTrialSceneCarriesTheArenaWithItsMaterialsAndTheSoldier) {
  engine::SceneManager::Boot("AuthorityTrial", {}, {});
  Step();
  auto* runtime = engine::FindObjectOfType<Networking::QamAuthorityTrialRuntime>();
  ASSERT_NE(runtime, nullptr);
  EXPECT_EQ(runtime->gameObject()->name(), "AuthorityTrialRuntime");
  // The arena and the figure are looked up only after this call and one more frame. The null first
  // argument means the trial is attached here with nothing behind it.
  runtime->Attach(nullptr, "me", "ROOM1");
  Step();
  // Each pair is an object's name and the name of the material it must wear.
  const std::pair<const char*, const char*> boxes[] = {{"FlatGround", "AsphaltGround"}, {"ServerCover", "ConcretePBR"}};
  for (const auto& [object, material] : boxes) {
    engine::GameObject* box = engine::GameObject::Find(object);
    ASSERT_NE(box, nullptr) << object;
    auto* renderer = box->GetComponent<engine::Renderer>();
    ASSERT_TRUE(renderer && renderer->sharedMaterial()) << object;
    EXPECT_EQ(renderer->sharedMaterial()->name(), material);
  }
  // The registered soldier, fitted to 1.8 m standing on the operator's feet, its colliders off.
  engine::GameObject* figure = engine::GameObject::Find("LocalOperator");
  ASSERT_NE(figure, nullptr);
  const auto renderers = figure->GetComponentsInChildren<engine::Renderer>(true);
  ASSERT_FALSE(renderers.empty());
  // The union starts from the first renderer's own bounds. Starting from a box at the origin would
  // pull that point in and could distort the measured height.
  engine::Bounds united = renderers.front()->bounds();
  for (auto* r : renderers) united.Encapsulate(r->bounds());
  EXPECT_NEAR(united.size().y, 1.8f, 0.01f);
  // Extents are half the size, so centre minus extents is the lowest point. A figure 1.8 m tall
  // standing at 0 has its centre at 0.9 and extents of 0.9, which gives 0.
  EXPECT_NEAR(united.center.y - united.extents.y, 0.0f, 0.01f);
  // Passing true includes inactive children, so a collider that is left enabled on a hidden part
  // is caught too.
  for (auto* collider : figure->GetComponentsInChildren<engine::Collider>(true)) EXPECT_FALSE(collider->enabled());
}

}  // namespace
}  // namespace Zor::Content
