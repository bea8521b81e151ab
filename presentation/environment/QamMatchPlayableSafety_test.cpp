/*
 * Tests the rescue, stray-hiding, camera and loop behaviour of QamMatchPlayableSafety in a scene
 * named Match. Most tests build a small scene, call one static pass directly and check the result
 * at once; the last one goes through Bootstrap and lets time run. The two randomised tests change
 * the scene round by round and, through a shared fixture helper, compare the stray pass, which
 * keeps state between calls, with the stateless rule IsStrayChunk. Their seeds are fixed, so a
 * failing round can be run again.
 */
#include "presentation/environment/QamMatchPlayableSafety.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ParticleSystemRenderer.h"
#include "engine/render/RenderPrimitives.h"
#include "engine/testing/EngineTest.h"
#include "match/DropPlanePassenger.h"
#include "match/MatchParticipant.h"
#include "world/SafeSpawnResolver.h"

namespace Zor::BattleRoyale {
namespace {

using engine::Vector3;

// Gives each test a loaded scene called Match, the name the loop and the late update look for, and
// small builders for colliders and local players.
class QamMatchPlayableSafetyTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::SceneManager::RegisterScene("Match", [] {});
    engine::SceneManager::LoadScene("Match");
    Step();
  }
  /// Runs one stray pass and checks that it switched off exactly what the rule, applied to every renderer, says;
  /// adds the renderers it left off to `hidden`.
  static ::testing::AssertionResult PassHidesWhatAWholeScanWould(int& hidden) {
    std::vector<std::pair<engine::Renderer*, bool>> before;
    for (engine::Renderer* r : engine::FindObjectsOfType<engine::Renderer>(true)) {
      // The expectation is taken before the pass, which changes the enabled flags. A renderer that
      // is already off is expected to stay off, since the pass never switches one on.
      before.emplace_back(r, r->enabled() && !QamMatchPlayableSafety::IsStrayChunk(*r));
    }
    QamMatchPlayableSafety::HideStrayWorldChunks();
    for (const auto& [r, staysOn] : before) {
      if (r->enabled() != staysOn) {
        return ::testing::AssertionFailure() << r->gameObject()->GetFullPath() << (staysOn ? " was hidden" : " stayed");
      }
      // Counts renderers that are off after the pass, so one that stays off is counted again in
      // each later call.
      if (!staysOn) ++hidden;
    }
    return ::testing::AssertionSuccess();
  }
  // The box has a collider but no renderer, so only physics queries meet it. Its name matters:
  // IsWaterBelow looks for "water", "ocean" and "sea" in the path.
  static engine::GameObject* Box(const std::string& name, const Vector3& centre, const Vector3& size) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform()->SetPosition(centre);
    go->AddComponent<engine::BoxCollider>()->SetSize(size);
    return go;
  }
  // A local player with its own capsule (as the character controller is), standing at `p`.
  static MatchParticipant* Player(const Vector3& p, bool capsule = true) {
    engine::GameObject* go = engine::GameObject::Create("LocalPlayer");
    go->transform()->SetPosition(p);
    if (capsule) go->AddComponent<engine::CapsuleCollider>();
    MatchParticipant* participant = go->AddComponent<MatchParticipant>().get();
    participant->ConfigureAsLocalPlayer("You");
    return participant;
  }
  // The top face lies at height 0 (centre -0.5, thickness 1) and reaches 200 m each way. The name
  // holds no water word, so a ray that meets it reports solid ground.
  static void Land() { Box("Land", {0, -0.5f, 0}, {400, 1, 400}); }
  static void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 0.05f) {
    EXPECT_NEAR((a - b).magnitude(), 0.0f, tolerance) << a.x << "," << a.y << "," << a.z;
  }
};

// Each row gets a freshly emptied scene and a single rescue pass, so the final position shows
// which rule applied.
TEST_F(QamMatchPlayableSafetyTest, RescueRules) {
  struct Case {
    const char* what;
    Vector3 start;
    bool water;
    bool resolver;
    Vector3 expected;  // NaN x: stays
  };
  const float stays = std::nanf("");
  // On the diagonal both coordinates of a point 38 m out are 38 / sqrt(2), about 26.87.
  const float at38 = 38.0f / std::sqrt(2.0f);
  // A column more than 48 m out (48 squared is 2304) is first drawn in to 38 m: 70 and 55 become
  // 38, while 30 keeps its place. Without a resolver the target stays (0, 2.2, 0). The player on
  // land at 55 m is inside the 60 m radius with no water below, so nothing moves it. At height 120
  // the airborne branch applies, which scales x from 80 to 50 and keeps the height.
  const Case cases[] = {
      {"on land at 70 m: to the ground near 38 m", {70, 3, 0}, false, true, {38, 0.08f, 0}},
      {"on land at 70 m, no resolver", {70, 3, 0}, false, false, {0, 2.2f, 0}},
      {"on land at 55 m", {55, 1, 0}, false, true, {stays, 0, 0}},
      {"in shallow sea at 30 m: near its own column", {30, 0.5f, 0}, true, true, {30, 0.08f, 0}},
      {"in shallow sea at 30 m, no resolver", {30, 0.5f, 0}, true, false, {0, 2.2f, 0}},
      {"in shallow sea at 55 m: the 38 m point", {55 / std::sqrt(2.0f), 0.5f, 55 / std::sqrt(2.0f)}, true, true,
       {at38, 0.08f, at38}},
      {"fallen below -3", {10, -4, 0}, false, false, {0, 2.2f, 0}},
      {"high above at 80 m: clamped to 50 m", {80, 120, 0}, false, true, {50, 120, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (engine::GameObject* go : engine::SceneManager::GetActiveScene().GetRootGameObjects()) {
      // Removal must be immediate: the pass visits every participant and the ray meets every
      // collider, so leftovers of the previous row would affect this one.
      engine::DestroyImmediate(go);
    }
    Land();
    // A patch of shallow sea around the player's column: the first collider below it is the sea.
    if (c.water) Box("Sea_Patch", {c.start.x, 0.05f, c.start.z}, {4, 0.1f, 4});
    if (c.resolver) engine::GameObject::Create("Resolver")->AddComponent<World::SafeSpawnResolver>();
    MatchParticipant* player = Player(c.start, false);  // the resolver would stand it on its own capsule
    QamMatchPlayableSafety::RescueLocalPlayers();
    const Vector3 p = player->transform()->position();
    // NaN compares unequal even to itself, so the marker has to be tested with isnan.
    if (std::isnan(c.expected.x)) {
      ExpectNear(p, c.start);
    } else if (c.water && c.resolver && c.start.x == 30) {
      // The resolver keeps off the patch and answers dry ground close to the column, 0.08 m up.
      EXPECT_GT(std::abs(p.x - 30) + std::abs(p.z), 1.9f);
      // The resolver picks the dry spot itself, so the test bounds the distance from the column
      // instead of fixing a point.
      EXPECT_LT((Vector3(p.x, 0, p.z) - Vector3(30, 0, 0)).magnitude(), 25.0f);
      EXPECT_GT(p.y, 0.07f);
      EXPECT_LT(p.y, 0.3f);
    } else {
      ExpectNear(p, c.expected, 0.6f);
    }
  }
}

// The ray starts 3 m above the point, at height 4, and runs 14 m down, so it passes through the
// capsule before it reaches the floor. The same player is tried over land and then over ocean.
TEST_F(QamMatchPlayableSafetyTest, TheWaterRayIgnoresThePlayersOwnCapsule) {
  Land();
  MatchParticipant* player = Player({5, 1, 0});
  EXPECT_FALSE(QamMatchPlayableSafety::IsWaterBelow(player->transform()->position(), player->transform()));
  // The land goes at once because the ocean's top face takes the same height, and the second ray
  // must meet only the ocean.
  engine::DestroyImmediate(engine::GameObject::Find("Land"));
  Box("Ocean", {0, -0.5f, 0}, {400, 1, 400});
  // Without the skip, the capsule (solid, facing up) would answer first.
  EXPECT_TRUE(QamMatchPlayableSafety::IsWaterBelow(player->transform()->position(), player->transform()));
}

TEST_F(QamMatchPlayableSafetyTest, APassengerAboardThePlaneIsNotClamped) {
  // At height 150 and 147 m out the player is airborne and far beyond the 50 m clamp. Only being
  // aboard prevents a move to (0, 150, -50).
  MatchParticipant* player = Player({0, 150, -147});
  auto passenger = player->gameObject()->AddComponent<DropPlanePassenger>();
  engine::GameObject* cabin = engine::GameObject::Create("Cabin");
  cabin->transform()->SetPosition({0, 150, -147});
  passenger->Configure(nullptr, cabin->transform());
  passenger->Board();
  // If boarding failed, the rest would test an ordinary airborne player, so the test stops here.
  ASSERT_TRUE(passenger->IsAboard());
  // Read after boarding, so a move made by boarding itself does not count against the pass.
  const Vector3 before = player->transform()->position();
  QamMatchPlayableSafety::RescueLocalPlayers();
  EXPECT_EQ(player->transform()->position(), before);
}

TEST_F(QamMatchPlayableSafetyTest, StrayChunksAreHiddenButProductionPiecesAndTheZoneRingsStay) {
  struct Case {
    const char* name;
    Vector3 size;
    bool hidden;
  };
  // The limits are 330 m across and 95 m in height, so 400 and 96 are just cause for hiding and
  // the house is not. The two qam_ names are oversized but exempt, the second showing that case is
  // ignored. The last two are tiny and go by name alone.
  const Case cases[] = {{"Backdrop_Wall", {400, 10, 10}, true},
                        {"qam_production_plane_hull", {400, 10, 10}, false},
                        {"QAM_SAFE_ZONE_CURRENT_Mesh", {380, 1, 380}, false},
                        {"Tower", {5, 96, 5}, true},
                        {"House", {20, 10, 20}, false},
                        {"SkyDome", {1, 1, 1}, true},
                        {"Far_Horizon_Shell", {1, 1, 1}, true}};
  std::vector<engine::Renderer*> renderers;
  for (const Case& c : cases) {
    engine::GameObject* go = engine::GameObject::Create(c.name);
    // The cube primitive has sides of 1 m, so the scale is also the size in metres.
    go->transform()->SetLocalScale(c.size);
    renderers.push_back(engine::RenderPrimitives::AddRenderer(go, engine::PrimitiveType::Cube));
  }
  QamMatchPlayableSafety::HideStrayWorldChunks();
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(!renderers[i]->enabled(), cases[i].hidden) << cases[i].name;
}

// The pass keeps what it learnt between calls; after random creations, renames, re-parentings, rescalings,
// re-enablings, added renderers and destructions it must switch off exactly what the rule, applied to every
// renderer, says.
TEST_F(QamMatchPlayableSafetyTest, RepeatedPassesHideWhatAWholeScanWould) {
  // Three plain names, two exempt ones and three shells. A marker in a parent's name also counts
  // for the renderers below it, so parenting and renaming can change the verdict on other objects.
  const std::array<const char*, 8> names = {"Rock",           "Backdrop",      "qam_production_character_01",
                                            "SkyDome",        "Horizon_Shell", "qam_safe_zone_ring",
                                            "Shed",           "Panorama"};
  // The second scale is too wide and the third too tall. The last is harmless alone, but scales
  // multiply down the hierarchy: 20 inside 20 is 400 m across.
  const std::array<Vector3, 4> scales = {{{1, 1, 1}, {400, 1, 1}, {1, 100, 1}, {20, 20, 20}}};
  std::mt19937 rng(29);
  auto pick = [&rng](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  std::vector<engine::Ref<engine::GameObject>> objects;
  auto live = [&objects] {
    std::vector<engine::GameObject*> out;
    for (const auto& o : objects) {
      // Destroy takes effect later, so an object may still be reachable though already destroyed;
      // the operations below must not pick it.
      if (o && !o->IsDestroyed()) out.push_back(o.get());
    }
    return out;
  };
  int hidden = 0;
  for (int round = 0; round < 150; ++round) {
    for (int op = 0; op < 4; ++op) {
      const std::vector<engine::GameObject*> now = live();
      // With no live object only creation is possible, and pick(0) would wrap its upper bound
      // round to a huge number.
      const std::size_t kind = now.empty() ? 0 : pick(8);
      engine::GameObject* some = now.empty() ? nullptr : now[pick(now.size())];
      switch (kind) {
        case 0:
        case 1: {  // a new object, a child of an older one every other time, with a renderer most times
          engine::GameObject* go = engine::GameObject::Create(names[pick(names.size())]);
          if (some && kind == 1) go->transform()->SetParent(some->transform(), false);
          go->transform()->SetLocalScale(scales[pick(scales.size())]);
          if (pick(4) != 0) engine::RenderPrimitives::AddRenderer(go, engine::PrimitiveType::Cube);
          objects.emplace_back(go);
          break;
        }
        // A rename creates no renderer, so the pass has to notice it through the path version and
        // mark everything anew.
        case 2: some->SetName(names[pick(names.size())]); break;
        case 3: {
          engine::GameObject* other = now[pick(now.size())];
          // The other object may be this one or one of its descendants, and parenting to either
          // would close a cycle.
          if (!other->transform()->IsChildOf(some->transform())) {
            some->transform()->SetParent(pick(3) == 0 ? nullptr : other->transform());
          }
          break;
        }
        // Rescaling leaves the path untouched, so the pass must measure kept candidates afresh on
        // each call.
        case 4: some->transform()->SetLocalScale(scales[pick(scales.size())]); break;
        case 5:
          // A renderer switched on again must be judged again. One added to an older object must
          // be found by its own, newer id.
          if (auto* r = some->GetComponent<engine::Renderer>()) {
            r->SetEnabled(true);
          } else {
            engine::RenderPrimitives::AddRenderer(some, engine::PrimitiveType::Cube);
          }
          break;
        case 6:
          if (pick(3) == 0) engine::Destroy(some);
          break;
        default: break;  // nothing changes between two passes
      }
    }
    if (round % 5 == 0) Step();  // frees what was destroyed
    ASSERT_TRUE(PassHidesWhatAWholeScanWould(hidden)) << "round " << round;
  }
  EXPECT_GT(hidden, 100);  // the rounds did hide things
}

// Particle renderers take their bounds from their live particles: after random emissions of small and huge
// particles, clears, removed and re-added systems, re-enablings and frames, the pass switches off exactly what the
// rule, applied to every renderer, says.
TEST_F(QamMatchPlayableSafetyTest, RepeatedPassesOverParticleRenderersHideWhatAWholeScanWould) {
  std::mt19937 rng(41);
  auto pick = [&rng](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  std::vector<engine::Ref<engine::GameObject>> objects;
  int hidden = 0;
  for (int round = 0; round < 200; ++round) {
    std::erase_if(objects, [](const auto& o) { return !o.valid(); });
    engine::GameObject* some = objects.empty() ? nullptr : objects[pick(objects.size())].get();
    // Case 0 is the only one possible without an object, as the others use the chosen one or need
    // something to act on.
    switch (objects.empty() ? 0 : pick(7)) {
      case 0: {
        // Neither name holds a marker, so size alone decides here.
        engine::GameObject* go = engine::GameObject::Create(pick(2) ? "Smoke" : "Sparks");
        if (pick(2)) go->AddComponent<engine::ParticleSystem>();
        else go->AddComponent<engine::ParticleSystemRenderer>();
        objects.emplace_back(go);
        break;
      }
      case 1:
      case 2:
        if (auto* ps = some->GetComponent<engine::ParticleSystem>()) {
          engine::ParticleEmitParams params;
          // A 500 m particle breaks both limits. Small ones lie at most 20 m apart, so they cannot
          // do so together.
          params.SetStartSize(pick(2) ? 500.0f : 0.5f);
          params.SetPosition({static_cast<float>(pick(3)) * 10.0f, 0, 0});
          ps->Emit(params, 1 + static_cast<int>(pick(3)));
        }
        break;
      case 3:
        if (auto* ps = some->GetComponent<engine::ParticleSystem>()) ps->Clear();
        break;
      case 4:
        if (auto* ps = some->GetComponent<engine::ParticleSystem>()) {
          // Swapping the system on an existing object changes its components but not its path.
          engine::DestroyImmediate(ps);
        } else {
          some->AddComponent<engine::ParticleSystem>();
        }
        break;
      case 5:
        // The pass only switches renderers off, so without this step each could be hidden just
        // once.
        if (auto* r = some->GetComponent<engine::Renderer>()) r->SetEnabled(true);
        break;
      default: Step(); break;
    }
    ASSERT_TRUE(PassHidesWhatAWholeScanWould(hidden)) << "round " << round;
  }
  // Guards against a run in which hardly anything was hidden and the comparison proved little.
  EXPECT_GT(hidden, 20);
}

TEST_F(QamMatchPlayableSafetyTest, ADriftedCameraReturnsBehindTheHeadShortOfAWall) {
  MatchParticipant* player = Player({0, 0, 0});
  engine::GameObject* camObject = engine::GameObject::Create("Main Camera");
  camObject->SetTag("MainCamera");
  camObject->AddComponent<engine::Camera>();
  // Level with the head but 30 m away, beyond the 24 m at which a repair sets in.
  camObject->transform()->SetPosition({0, 1.35f, 30});
  QamMatchPlayableSafety::RepairCamera();
  // 5.2 m behind and 1.15 m above the head (the player faces +z).
  ExpectNear(camObject->transform()->position(), {0, 1.35f + 1.15f, -5.2f});
  // A wall 3 m behind: the camera stops 0.28 m short of where the sphere meets it.
  Box("Wall", {0, 2, -3.5f}, {10, 10, 1});
  // The first repair left the camera at an accepted distance, so it must be moved away again or
  // the next call would return early.
  camObject->transform()->SetPosition({0, 1.35f, 30});
  QamMatchPlayableSafety::RepairCamera();
  const Vector3 c = camObject->transform()->position();
  // The wall's near face is at z = -3. Drawn back 0.28 along a nearly level cast, the camera ends
  // at about z = -2.72.
  EXPECT_GT(c.z, -3.0f);
  EXPECT_LT(c.z, -2.0f);
  // Close enough and not below the feet: left alone.
  camObject->transform()->SetPosition({0, 2, 4});
  // The camera is about 4.05 m from the head, within 1.15 to 24 m. Standing in front of the player
  // is no reason for a repair.
  QamMatchPlayableSafety::RepairCamera();
  EXPECT_EQ(camObject->transform()->position(), Vector3(0, 2, 4));
}

TEST_F(QamMatchPlayableSafetyTest, TheLoopRunsInTheMatchEveryTenthOfASecond) {
  Land();
  // Low and 100 m out, so the ground rule applies; with no resolver the player goes to the centre.
  MatchParticipant* player = Player({100, 2, 0});
  QamMatchPlayableSafety::Bootstrap();
  RunFor(0.15);
  EXPECT_LT(player->transform()->position().x, 60.0f);
  engine::SceneManager::RegisterScene("Lobby", [] {});
  // The load starts the loop again through the scene handler, but the loop ends at its first test
  // of the scene name.
  engine::SceneManager::LoadScene("Lobby");
  Step();
  // The same start as in the match, left for several loop intervals, must keep its x unchanged.
  MatchParticipant* inLobby = Player({100, 2, 0});
  RunFor(0.5);
  EXPECT_EQ(inLobby->transform()->position().x, 100.0f);
}

}  // namespace
}  // namespace Zor::BattleRoyale
