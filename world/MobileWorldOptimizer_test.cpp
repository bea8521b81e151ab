/*
 * Runs the optimizer against small scenes and reads back the enabled flags it leaves on renderers
 * and colliders. The fixture creates the local player at the origin; the culling tests place props
 * at measured distances and then install the optimizer, which scans the scene and culls once
 * within a single step. Props must therefore exist before the installation, or wait for a later
 * rescan, to be judged. Further passes come from advancing engine time, not from calling the
 * optimizer's update. The randomised test has no fixed answers: it compares a long-running
 * optimizer with a newly made one.
 */
#include "world/MobileWorldOptimizer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PrimitiveType.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderPrimitives.h"
#include "engine/testing/EngineTest.h"
#include "match/DropPlaneController.h"
#include "match/MatchParticipant.h"
#include "match/ParachuteController.h"
#include "match/SafeZoneController.h"
#include "networking/NetworkPlayerIdentity.h"
#include "networking/RemotePlayerProxy.h"
#include "player/SimpleVehicleController.h"
#include "presentation/environment/DeviceGraphicsConfigurator.h"

namespace Zor::World {
namespace {

using engine::Vector3;

// An object with a cube renderer and a box collider, centred at `at`.
engine::GameObject* Prop(const std::string& name, const Vector3& at, engine::Transform* parent = nullptr) {
  engine::GameObject* go = engine::GameObject::Create(name, parent);
  go->transform()->SetPosition(at);
  engine::RenderPrimitives::AddRenderer(go, engine::PrimitiveType::Cube);
  go->AddComponent<engine::BoxCollider>();
  return go;
}
// Reads the component's own enabled flag without a null check, so the object must carry a
// renderer, as one made by Prop does. The same holds for Solid and its collider.
bool Drawn(const engine::GameObject* go) { return go->GetComponent<engine::Renderer>()->enabled(); }
bool Solid(const engine::GameObject* go) { return go->GetComponent<engine::Collider>()->enabled(); }

class MobileWorldOptimizerTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    player = engine::GameObject::Create("Player");
    participant = player->AddComponent<BattleRoyale::MatchParticipant>().get();
    // Being the local participant makes this object the culling target, so the prop positions
    // below are also their offsets from it while it stays at the origin.
    participant->ConfigureAsLocalPlayer("Me");
  }
  // Adds the component directly, so the scene name does not matter here, unlike with the static
  // start-up hook. NextPass relies on the pointer stored by this call.
  MobileWorldOptimizer* Install() {
    optimizer = engine::GameObject::Create("CindrelIsland_MobileOptimizer")->AddComponent<MobileWorldOptimizer>().get();
    Step();  // start, first rescan and first pass
    return optimizer;
  }
  // Runs to the next culling pass.
  void NextPass() { RunFor(optimizer->UpdateInterval() + 0.02); }

  engine::GameObject* player = nullptr;
  BattleRoyale::MatchParticipant* participant = nullptr;
  MobileWorldOptimizer* optimizer = nullptr;
};

TEST_F(MobileWorldOptimizerTest, QualityTiersClampThePreset) {
  Install();
  struct Row {
    int preset;
    float highDetail, visible, collider, flight, interval;
  };
  // Presets -1 and 3 lie just outside 0..2 and must give exactly the rows of 0 and 2.
  for (const Row& r : {Row{-1, 130, 280, 95, 700, 1.05f}, Row{0, 130, 280, 95, 700, 1.05f},
                       Row{1, 180, 360, 125, 900, 0.85f}, Row{2, 240, 500, 165, 1100, 0.65f},
                       Row{3, 240, 500, 165, 1100, 0.65f}}) {
    SCOPED_TRACE(r.preset);
    optimizer->ApplyQualityTier(r.preset);
    EXPECT_EQ(optimizer->highDetailDistance, r.highDetail);
    EXPECT_EQ(optimizer->VisibleDistance(), r.visible);
    EXPECT_EQ(optimizer->ColliderDistance(), r.collider);
    EXPECT_EQ(optimizer->flightVisibleDistance, r.flight);
    EXPECT_FLOAT_EQ(optimizer->UpdateInterval(), r.interval);
    EXPECT_EQ(optimizer->recacheInterval, 8.0f);
  }
}

TEST_F(MobileWorldOptimizerTest, RendersAndCollidesWithinTheTierDistancesAndFartherInTheAir) {
  // The positions straddle the radii of preset 1: 360 m drawn, 360.1 m not; 125 m solid, 125.1 m
  // not. Both limits include the boundary.
  engine::GameObject* at360 = Prop("Crate", {360, 0, 0});
  engine::GameObject* beyond = Prop("Crate", {360.1f, 0, 0});
  engine::GameObject* far = Prop("Crate", {0, 0, 900});
  engine::GameObject* near = Prop("Crate", {0, 0, 125});
  engine::GameObject* nearBeyond = Prop("Crate", {0, 0, 125.1f});
  Install();
  EXPECT_TRUE(Drawn(at360));
  EXPECT_FALSE(Drawn(beyond));
  EXPECT_FALSE(Drawn(far));
  EXPECT_TRUE(Solid(near));
  EXPECT_FALSE(Solid(nearBeyond));
  EXPECT_FALSE(Solid(at360));

  EXPECT_TRUE(optimizer->IsHighDetail({180, 0, 0}));
  EXPECT_FALSE(optimizer->IsHighDetail({180.1f, 0, 0}));

  // Under the parachute the render radius is 900 m; colliders keep theirs. (The descent is held still.)
  player->transform()->SetPosition({0, 60, 0});
  auto* chute = player->AddComponent<BattleRoyale::ParachuteController>().get();
  chute->BeginDrop();
  chute->SetEnabled(false);
  // Back at the origin the far crate is exactly 900 m away and still counts; from a height of 60 m
  // the straight line would be about 902 m and miss the flight radius.
  player->transform()->SetPosition(Vector3::zero());
  // A disabled parachute must still report itself active, or the checks below would measure the
  // on-foot radius; the assertion stops the test in that case.
  ASSERT_TRUE(chute->IsActive());
  NextPass();
  EXPECT_TRUE(Drawn(far));
  EXPECT_TRUE(Drawn(beyond));
  EXPECT_FALSE(Solid(nearBeyond));
  chute->ResetToGrounded();
  NextPass();
  EXPECT_FALSE(Drawn(far));
}

TEST_F(MobileWorldOptimizerTest, NameRulesDecideBeforeTheDistance) {
  struct Row {
    const char* name;
    Vector3 at;
    bool drawn;
  };
  // The imported-model replacements and the road surfaces exist for some of the placeholders.
  for (const char* name : {"QAM_EXT_BUILDING_BUILDING_7", "QAM_EXT_TREE_5", "QAM_EXT_ROCK_2", "QAM_EXT_LANDMARK_TOWER",
                           "QAM_EXT_CENTRAL_COVER_1", "QAM_V2_ROAD_SURFACES"}) {
    // Bare objects without renderers are enough, because the replacement lookup goes by name. They
    // exist before the first pass reads them.
    engine::GameObject::Create(name);
  }
  // Each row is placed so that distance alone gives the wrong answer wherever a name rule applies:
  // 5 m would be drawn and 2000 m hidden. The last row shows that ROOF_ counts only at the start
  // of a name.
  const std::vector<Row> rows = {
      {"ROOF_01", {5, 0, 0}, false},             // roofs are always hidden
      {"Ground_Base_12", {0, 0, 2000}, true},    // always visible, whatever the distance
      {"cindrelRoadNetwork_3", {0, 0, 2000}, true},
      {"QAM_Ocean", {0, 0, 2000}, true},
      {"BUILDING_7", {5, 0, 0}, false},          // replaced by QAM_EXT_BUILDING_BUILDING_7
      {"BUILDING_8", {5, 0, 0}, true},           // no replacement
      {"TREE_TRUNK_5", {5, 0, 0}, false},        // trunk and crown look up QAM_EXT_TREE_5
      {"TREE_CROWN_5", {5, 0, 0}, false},
      {"TREE_CROWN_6", {5, 0, 0}, true},
      {"ROCK_2", {5, 0, 0}, false},
      {"COVER_2", {5, 0, 0}, true},
      {"CENTRAL_COVER_1", {5, 0, 0}, false},
      {"LANDMARK_TOWER", {5, 0, 0}, false},
      {"ROAD_MAIN_EW", {5, 0, 0}, false},        // the road surfaces stand in
      {"ROAD_SIDE", {5, 0, 0}, true},
      {"roof_lower", {5, 0, 0}, true},           // prefixes are case-sensitive
      {"Ground_Base_far_but_ROOF_", {0, 0, 2000}, true},
  };
  std::vector<engine::GameObject*> props;
  for (const Row& r : rows) props.push_back(Prop(r.name, r.at));
  Install();
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(Drawn(props[i]), rows[i].drawn) << rows[i].name;

  // Without the road surfaces a main road is drawn by distance again.
  engine::Destroy(engine::GameObject::Find("QAM_V2_ROAD_SURFACES"));
  // The replacements are collected again for every pass, so one interval is enough and no rescan
  // is needed.
  NextPass();
  // Index 13 is ROAD_MAIN_EW, 5 m from the player; it must be moved along with the table's order.
  EXPECT_TRUE(Drawn(props[13]));
}

TEST_F(MobileWorldOptimizerTest, AlwaysCollidingNamesAndTheAuthoredEnvironmentKeepTheirColliders) {
  engine::GameObject* environment = engine::GameObject::Create("QAM_PRODUCTION_ENVIRONMENT");
  struct Row {
    const char* name;
    bool underEnvironment;
    bool solid;
  };
  // At 1500 m the 125 m collider radius would switch all of these off. The words may stand inside
  // a name, as ground does in Underground, and the two Wall rows differ only in their root.
  const std::vector<Row> rows = {{"BridgeDeck", false, true}, {"MainFloor", false, true}, {"dirt_ROAD_4", false, true},
                                 {"Underground", false, true}, {"Wall", false, false},     {"Wall", true, true}};
  std::vector<engine::GameObject*> props;
  for (const Row& r : rows) {
    props.push_back(Prop(r.name, {0, 0, 1500}, r.underEnvironment ? environment->transform() : nullptr));
  }
  // Triggers are left as they are.
  engine::GameObject* farTrigger = Prop("Zone", {0, 0, 1500});
  farTrigger->GetComponent<engine::Collider>()->SetIsTrigger(true);
  // The two triggers are set against the distance rule: treated as plain colliders, the one at
  // 1500 m would go off and this one at 5 m would come on.
  engine::GameObject* nearTrigger = Prop("Zone", {0, 0, 5});
  nearTrigger->GetComponent<engine::Collider>()->SetIsTrigger(true);
  nearTrigger->GetComponent<engine::Collider>()->SetEnabled(false);
  Install();
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(Solid(props[i]), rows[i].solid) << rows[i].name;
  EXPECT_TRUE(Solid(farTrigger));
  EXPECT_FALSE(Solid(nearTrigger));
}

TEST_F(MobileWorldOptimizerTest, DynamicObjectsAreNeverTouched) {
  std::vector<engine::GameObject*> dynamic;
  // The gameplay component goes on the root while the renderer and collider sit on its child, so
  // the exemption has to be found through the ancestors.
  auto holder = [&](const char* name) {
    engine::GameObject* root = engine::GameObject::Create(name);
    dynamic.push_back(Prop(std::string(name) + "_Part", {0, 0, 2000}, root->transform()));
    return root;
  };
  holder("Bot")->AddComponent<BattleRoyale::MatchParticipant>();
  holder("Car")->AddComponent<Vehicles::SimpleVehicleController>();
  holder("Plane")->AddComponent<BattleRoyale::DropPlaneController>();
  holder("Zone")->AddComponent<BattleRoyale::SafeZoneController>();
  holder("Remote")->AddComponent<Networking::RemotePlayerProxy>();
  holder("RemoteIdentity")->AddComponent<Networking::NetworkPlayerIdentity>()->Initialize("other", false);
  // Gravity is off so that the body does not fall while the passes run.
  holder("Grenade")->AddComponent<engine::Rigidbody>()->SetUseGravity(false);
  // The local player's own identity does not make its object dynamic.
  engine::GameObject* local = engine::GameObject::Create("LocalIdentity");
  local->AddComponent<Networking::NetworkPlayerIdentity>()->Initialize("me", true);
  engine::GameObject* localPart = Prop("LocalIdentity_Part", {0, 0, 2000}, local->transform());
  Install();
  NextPass();
  // The parts start enabled 2000 m away, beyond both radii, so a flag still on means that culling
  // skipped them.
  for (engine::GameObject* go : dynamic) {
    EXPECT_TRUE(Drawn(go)) << go->name();
    EXPECT_TRUE(Solid(go)) << go->name();
  }
  EXPECT_FALSE(Drawn(localPart));
  EXPECT_FALSE(Solid(localPart));
}

TEST_F(MobileWorldOptimizerTest, TheLegacyWorldIsSwitchedOffAtEveryRescanAndNeverBackOn) {
  engine::GameObject* legacy = engine::GameObject::Create("Dryfield_Prototype");
  engine::GameObject* legacyPart = Prop("House", {5, 0, 0}, legacy->transform());
  // The legacy root is matched by its whole name; a longer name with the same beginning stays an
  // ordinary, distance-culled object.
  engine::GameObject* lookalike = engine::GameObject::Create("Dryfield_Prototype_2");
  engine::GameObject* lookalikePart = Prop("House", {5, 0, 0}, lookalike->transform());
  Install();
  EXPECT_FALSE(Drawn(legacyPart));
  EXPECT_FALSE(Solid(legacyPart));
  EXPECT_TRUE(Drawn(lookalikePart));
  // Legacy renderers are kept out of the cache. That is why a pass can neither switch them on at 5
  // m nor undo a change made elsewhere.
  EXPECT_EQ(std::count_if(optimizer->worldRenderers.begin(), optimizer->worldRenderers.end(),
                          [&](const auto& r) { return r.get() == legacyPart->GetComponent<engine::Renderer>(); }),
            0);
  // Switched on by someone else: off again at the next rescan, never on by a pass.
  legacyPart->GetComponent<engine::Renderer>()->SetEnabled(true);
  NextPass();
  EXPECT_TRUE(Drawn(legacyPart));
  RunFor(8.0);
  EXPECT_FALSE(Drawn(legacyPart));

  // Without any target no pass runs, but rescans still switch the legacy world off.
  engine::DestroyImmediate(player);
  engine::GameObject* later = engine::GameObject::Create("CindrelIsland_Polish");
  engine::GameObject* laterPart = Prop("Bench", {0, 0, 3000}, later->transform());
  engine::GameObject* farProp = Prop("Crate", {0, 0, 3000});
  // Slightly more than the 8 s rescan interval, so at least one rescan falls inside whatever its
  // phase.
  RunFor(8.5);
  EXPECT_FALSE(Drawn(laterPart));
  // At 3000 m any pass would have hidden this crate, so its being drawn proves that none ran and
  // that the bench went off through the rescan.
  EXPECT_TRUE(Drawn(farProp));
}

TEST_F(MobileWorldOptimizerTest, FollowsThePresetAndItsChanges) {
  Core::DeviceGraphicsConfigurator::ApplyPreset(2);
  engine::GameObject* at300 = Prop("Crate", {300, 0, 0});
  engine::GameObject* at120 = Prop("Crate", {0, 0, 120});
  Install();
  // 500 rather than the member's default of 360 shows that the preset was read at start.
  EXPECT_EQ(optimizer->VisibleDistance(), 500.0f);
  EXPECT_TRUE(Drawn(at300));
  EXPECT_TRUE(Solid(at120));
  // The change makes the next frame's pass due at once.
  Core::DeviceGraphicsConfigurator::ApplyPreset(0);
  // The new distance is readable before any frame runs, since the event applies the tier
  // immediately; only the culling waits for the next update.
  EXPECT_EQ(optimizer->VisibleDistance(), 280.0f);
  // One step is far shorter than the 1.05 s interval. Both props were inside preset 2's radii and
  // now fall outside: 300 against 280, 120 against 95.
  Step();
  EXPECT_FALSE(Drawn(at300));
  EXPECT_FALSE(Solid(at120));
  // A disabled optimizer no longer follows the event.
  optimizer->SetEnabled(false);
  Core::DeviceGraphicsConfigurator::ApplyPreset(2);
  EXPECT_EQ(optimizer->VisibleDistance(), 280.0f);
}

TEST_F(MobileWorldOptimizerTest, FallsBackToTheMainCameraAndSkipsDestroyedObjects) {
  engine::DestroyImmediate(player);
  engine::GameObject* camera = engine::GameObject::Create("Main Camera");
  camera->SetTag("MainCamera");
  camera->AddComponent<engine::Camera>();
  // Moving the camera 1000 m away separates the two reference points: one crate is 100 m from the
  // camera, the other 990 m from it but only 10 m from the origin.
  camera->transform()->SetPosition({1000, 0, 0});
  engine::GameObject* nearCamera = Prop("Crate", {1100, 0, 0});
  engine::GameObject* nearOrigin = Prop("Crate", {10, 0, 0});
  engine::GameObject* doomed = Prop("Crate", {1000, 0, 10});
  Install();
  EXPECT_EQ(optimizer->target.get(), camera->transform());
  EXPECT_TRUE(Drawn(nearCamera));
  EXPECT_FALSE(Drawn(nearOrigin));
  engine::DestroyImmediate(doomed);
  NextPass();  // the cached entry is gone; nothing breaks
  EXPECT_TRUE(Drawn(nearCamera));
}

// Rescans keep the entries of the renderers and colliders they find again; what a pass then decides must be what an
// optimizer that has just scanned the scene for the first time decides, whatever was renamed, moved, added or
// destroyed in between.
TEST_F(MobileWorldOptimizerTest, KeptEntriesDecideAsAFreshScanUnderRandomChanges) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 random(808);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const std::vector<std::string> names = {"Crate", "ROOF_01", "Ground_Base_1", "BUILDING_7", "Floor_2", "Rock"};
  std::vector<engine::GameObject*> props;
  // About one prop in four hangs under an earlier one, so that moving, deactivating or destroying
  // a parent also affects its children. The check for an empty list keeps pick from taking a
  // remainder by zero.
  const auto add = [&] {
    props.push_back(Prop(names[pick(names.size())], {static_cast<float>(pick(400)), 0, static_cast<float>(pick(400))},
                         pick(4) == 0 && !props.empty() ? props[pick(props.size())]->transform() : nullptr));
  };
  for (int i = 0; i < 30; ++i) add();
  // Has to follow every Install, because a new optimizer starts with the 8 s interval.
  const auto rescanOften = [this] {
    optimizer->recacheInterval = 0.5f;
    optimizer->nextRecache = 0.0f;  // the next update rescans, then every half second
  };
  Install();
  rescanOften();
  // Packs both flags into one number per prop: 0 neither, 1 solid only, 2 drawn only, 3 both. The
  // order is that of props, so two results compare only while the list is unchanged.
  const auto states = [&] {
    std::vector<int> out;
    for (engine::GameObject* go : props) out.push_back(Drawn(go) * 2 + Solid(go));
    return out;
  };
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE(round);
    for (int change = 0; change < 4; ++change) {
      engine::GameObject* go = props[pick(props.size())];
      switch (pick(6)) {
        case 0: go->SetName(names[pick(names.size())]); break;
        case 4: go->SetActive(pick(3) != 0); break;  // a rescan leaves inactive objects out, then takes them again
        case 1: go->transform()->SetPosition({static_cast<float>(pick(400)), 0, 0}); break;
        case 2: add(); break;
        case 3:
          // The object and its descendants leave the list before they are destroyed, because
          // IsChildOf needs live transforms and states() later dereferences every entry left. The
          // count is checked beforehand, so a large subtree may still take it below ten.
          if (props.size() > 10) {
            const engine::Transform* top = go->transform();
            std::erase_if(props, [top](engine::GameObject* g) { return g->transform()->IsChildOf(top); });
            engine::DestroyImmediate(go);
          }
          break;
        // Moving the player changes every distance without touching a prop, so kept entries must
        // still be judged against the new target position.
        default: player->transform()->SetPosition({static_cast<float>(pick(300)), 0, 0}); break;
      }
    }
    RunFor(2.0);  // rescans and passes, the last pass after a rescan with the entries kept from the one before
    const std::vector<int> kept = states();
    // Destroyed at once, so that two optimizers never cull the same scene. The newcomer serves as
    // the reference now and becomes the long-running one in the next round.
    engine::DestroyImmediate(optimizer->gameObject());
    Install();  // a fresh optimizer: its first rescan and pass
    rescanOften();
    EXPECT_EQ(states(), kept);
  }
}

TEST_F(MobileWorldOptimizerTest, TheHookCreatesOneOptimizerOnlyInAMatchScene) {
  for (const char* name : {"Lobby", "match"}) {
    engine::SceneManager::RegisterScene(name, [] {});
    engine::SceneManager::LoadScene(name);
    // Gives the scene load a frame to take effect before the hook looks at the scene's name.
    Step();
    MobileWorldOptimizer::Install();
    // The second call must find the first one's optimizer and add nothing.
    MobileWorldOptimizer::Install();
    EXPECT_EQ(engine::FindObjectsOfType<MobileWorldOptimizer>().size(), std::string(name) == "match" ? 1u : 0u);
  }
  // Relies on the match scene being the last one loaded by the loop.
  EXPECT_NE(engine::GameObject::Find("Zor_MobileWorldOptimizer"), nullptr);
}

}  // namespace
}  // namespace Zor::World
