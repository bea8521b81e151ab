/*
 * Runs the layout generator on flat box-shaped ground and checks where its copies land. The
 * fixture registers three box templates and builds generators that stay disabled by default, so a
 * layout appears only when a test calls Generate; the start test enables them and lets an engine
 * step do it. Most checks compare lists of positions in creation order, which makes them sensitive
 * to the order of the random draws. Copies of one generator are ordinary ground to another, so
 * tests that use several clear the earlier one first.
 */
#include "world/PoiLayoutGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "backend/MatchRoomState.h"
#include "engine/core/Resources.h"
#include "engine/physics/BoxCollider.h"
#include "engine/testing/EngineTest.h"
#include "match/SeededRandom.h"

namespace Zor::World {
namespace {

using engine::GameObject;
using engine::Vector3;

constexpr const char* kBuilding = "Test/Poi/Building";
constexpr const char* kLandmark = "Test/Poi/Landmark";
constexpr const char* kCover = "Test/Poi/Cover";

/// A template: a solid box `size` standing on its origin.
void RegisterBox(const char* path, Vector3 size) {
  // The builder captures path and size by value because it is stored and runs after this function
  // has returned. The root is named after the path, which lets tests tell the groups apart by
  // name.
  engine::Resources::RegisterTemplate(path, [path, size] {
    GameObject* root = GameObject::Create(path);
    auto box = root->AddComponent<engine::BoxCollider>();
    box->SetSize(size);
    // Raising the centre by half the height puts the box's underside at the origin, so a copy
    // placed at a ground point stands on it.
    box->SetCenter({0.0f, size.y / 2.0f, 0.0f});
    return root;
  });
}

/// A solid slab whose top face is at y = 0, covering x and z in [min, max].
void MakeGround(Vector3 min, Vector3 max) {
  GameObject* ground = GameObject::Create("Ground");
  // The slab is 2 m thick and centred at y = -1, which puts its top at 0. The y values of min and
  // max are not used.
  ground->transform()->SetPosition({(min.x + max.x) / 2.0f, -1.0f, (min.z + max.z) / 2.0f});
  ground->AddComponent<engine::BoxCollider>()->SetSize({max.x - min.x, 2.0f, max.z - min.z});
}

class PoiLayoutGeneratorTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterBox(kBuilding, {6.0f, 5.0f, 6.0f});
    RegisterBox(kLandmark, {4.0f, 20.0f, 4.0f});
    RegisterBox(kCover, {1.0f, 1.0f, 1.0f});
  }
  void TearDown() override {
    // The templates are dropped before the base class tears down, so the next test registers its
    // own from an empty start.
    engine::Resources::Clear();
    EngineTest::TearDown();
  }

  /// A generator that does not start (so that only the test generates) unless `starts`.
  PoiLayoutGenerator* MakeGenerator(int landmarks, int buildings, int cover, float radius, std::string poiId = "poi",
                                    bool starts = false) {
    GameObject* go = GameObject::Create("Generator");
    auto* generator = go->AddComponent<PoiLayoutGenerator>().get();
    // This must happen before the next Step, in which an enabled generator would start and build a
    // layout of its own.
    generator->SetEnabled(starts);
    generator->blueprint = std::make_shared<PoiBlueprint>();
    generator->blueprint->poiId = std::move(poiId);
    generator->blueprint->landmarkCount = landmarks;
    generator->blueprint->buildingCount = buildings;
    generator->blueprint->coverClusters = cover;
    generator->blueprint->footprintRadius = radius;
    // The braces fill SpawnSet in its declared order of buildings, cover, landmarks, which differs
    // from the order in which the groups are spawned.
    generator->templates = PoiLayoutGenerator::SpawnSet{{engine::Resources::LoadTemplate(kBuilding)},
                                                        {engine::Resources::LoadTemplate(kCover)},
                                                        {engine::Resources::LoadTemplate(kLandmark)}};
    generator->generatedRoot = GameObject::Create("Generated")->transform();
    return generator;
  }

  // Reads positions in creation order, skipping references whose copy is gone; with a name, only
  // the copies that carry it are returned.
  static std::vector<Vector3> Positions(const PoiLayoutGenerator& generator, const char* name = nullptr) {
    std::vector<Vector3> out;
    for (const auto& copy : generator.spawned) {
      if (copy && (!name || copy->name() == name)) out.push_back(copy->transform()->position());
    }
    return out;
  }
};

TEST_F(PoiLayoutGeneratorTest, SameIdsGiveTheSameLayoutAndAnotherMatchAnother) {
  MakeGround({-300, 0, -300}, {300, 0, 300});
  PoiLayoutGenerator* generator = MakeGenerator(1, 18, 14, 120.0f);
  generator->Generate("match-42");
  const auto first = Positions(*generator);
  // 1 landmark + 18 buildings + 14 cover clusters = 33, so no item ran out of tries on this
  // ground.
  ASSERT_EQ(first.size(), 33u);
  for (const auto& copy : generator->spawned) EXPECT_EQ(copy->transform()->parent(), generator->generatedRoot.get());

  // Regenerating at once (the cleared copies are only marked) and after they are gone repeat the layout.
  generator->Generate("match-42");
  // The same draws aim at the very spots where the cleared copies stood, and those are no longer
  // in `spawned` to be looked past. Equal positions therefore also show that cleared copies don't
  // act as ground.
  EXPECT_EQ(Positions(*generator), first);
  Step();
  // 33 children and not 66: the first layout has left the root by the end of the step.
  EXPECT_EQ(generator->generatedRoot->childCount(), 33);
  generator->Generate("match-42");
  EXPECT_EQ(Positions(*generator), first);

  // A second client: its own generator on the same scene.
  PoiLayoutGenerator* other = MakeGenerator(1, 18, 14, 120.0f);
  // The second generator doesn't know the first one's copies, so its rays would land on their
  // roofs if they were still there.
  generator->Clear();
  Step();
  other->Generate("match-42");
  EXPECT_EQ(Positions(*other), first);

  other->Generate("match-43");
  EXPECT_NE(Positions(*other), first);
  other->Generate(std::nullopt);
  const auto offline = Positions(*other);
  other->Generate("offline");
  EXPECT_EQ(Positions(*other), offline);
  // The POI id is part of the seed text, so "offline:harbour" gives another layout than
  // "offline:poi".
  other->blueprint->poiId = "harbour";
  other->Generate("offline");
  EXPECT_NE(Positions(*other), offline);
}

TEST_F(PoiLayoutGeneratorTest, StartUsesTheRoomsMatchId) {
  MakeGround({-300, 0, -300}, {300, 0, 300});
  PoiLayoutGenerator* reference = MakeGenerator(1, 6, 4, 80.0f);
  // An empty id is not a missing one: the seed text is ":poi" here, not "offline:poi".
  reference->Generate("");
  const auto noRoom = Positions(*reference);
  reference->Generate("room-5");
  const auto inRoom = Positions(*reference);
  // The reference layouts are only needed as lists of positions; their copies must go so that the
  // next generator finds bare ground.
  reference->Clear();
  Step();

  PoiLayoutGenerator* startsAlone = MakeGenerator(1, 6, 4, 80.0f, "poi", true);
  Step();
  EXPECT_EQ(Positions(*startsAlone), noRoom);
  startsAlone->Clear();
  // The room is created only now, after the previous generator has started without one, so the two
  // starts cover both cases.
  GameObject::Create("MatchRoomState")
      ->AddComponent<Backend::MatchRoomState>()
      ->SetMatch("room-5", "solo", "eu", 32, 1);
  PoiLayoutGenerator* inMatch = MakeGenerator(1, 6, 4, 80.0f, "poi", true);
  Step();
  EXPECT_EQ(Positions(*inMatch), inRoom);
}

TEST_F(PoiLayoutGeneratorTest, GroundlessTriesTakeTwoDrawsAndAnItemGivesUpAfterThirty) {
  // Ground everywhere but a 100 m square hole at the centre: the landmark's 45 m footprint is open sky.
  MakeGround({-300, 0, -300}, {-50, 0, 300});
  // The four slabs leave x and z between -50 and 50 open. The landmark radius is 100 x 0.45 = 45,
  // so none of its points can reach the ground, while the building's radius of 100 extends past
  // the hole.
  MakeGround({50, 0, -300}, {300, 0, 300});
  MakeGround({-50, 0, -300}, {50, 0, -50});
  MakeGround({-50, 0, 50}, {50, 0, 300});
  PoiLayoutGenerator* generator = MakeGenerator(1, 1, 0, 100.0f);
  generator->Generate("match-7");
  ASSERT_EQ(generator->spawned.size(), 1u);
  EXPECT_EQ(generator->spawned[0]->name(), std::string(kBuilding) + "(Clone)");

  // The landmark made 30 tries of two draws each; the building's tries over the hole take two draws too.
  BattleRoyale::SeededRandom random(PoiLayoutGenerator::StableHash("match-7:poi"));
  // 30 failed tries x 2 draws = 60. If a groundless try drew a template or a turn as well, the
  // replay would fall out of step from here on.
  for (int i = 0; i < 60; ++i) random.NextUnit();
  Vector3 expected;
  // Repeats the building's tries until a point lies outside the hole. It is the only building, so
  // spacing can't reject it and the ground alone decides.
  for (;;) {
    const float angle = static_cast<float>(random.NextUnit() * 3.14159265358979323846 * 2.0);
    const float distance = std::sqrt(static_cast<float>(random.NextUnit())) * 100.0f;
    expected = {std::cos(angle) * distance, 0.0f, std::sin(angle) * distance};
    if (std::fabs(expected.x) >= 50.0f || std::fabs(expected.z) >= 50.0f) break;
  }
  const Vector3 actual = generator->spawned[0]->transform()->position();
  EXPECT_NEAR(actual.x, expected.x, 1e-3f);
  EXPECT_NEAR(actual.y, 0.0f, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-3f);
}

TEST_F(PoiLayoutGeneratorTest, OpenSkyMissingPiecesAndTheGeneratorsOwnPose) {
  // Open sky: nothing anywhere.
  PoiLayoutGenerator* generator = MakeGenerator(1, 18, 14, 180.0f);
  generator->Generate("m");
  EXPECT_TRUE(generator->spawned.empty());

  // Ground lower than the ray reaches (100 m up, 240 m long): still nothing.
  GameObject* deep = GameObject::Create("Deep");
  // The slab's top is at -149, while a ray starting at 100 and running 240 m ends at -140, 9 m too
  // high.
  deep->transform()->SetPosition({0.0f, -150.0f, 0.0f});
  deep->AddComponent<engine::BoxCollider>()->SetSize({1000.0f, 2.0f, 1000.0f});
  generator->Generate("m");
  EXPECT_TRUE(generator->spawned.empty());

  // Triggers are not ground.
  MakeGround({-300, 0, -300}, {300, 0, 300});
  GameObject* trigger = GameObject::Create("Trigger");
  // This slab lies between the ray's start and the ground, so a ray that counted triggers would
  // place copies at y = 31.
  trigger->transform()->SetPosition({0.0f, 30.0f, 0.0f});
  auto zone = trigger->AddComponent<engine::BoxCollider>();
  zone->SetSize({1000.0f, 2.0f, 1000.0f});
  zone->SetIsTrigger(true);
  generator->Generate("m");
  ASSERT_EQ(generator->spawned.size(), 33u);
  for (const Vector3& p : Positions(*generator)) EXPECT_NEAR(p.y, 0.0f, 1e-4f);

  // Missing blueprint, root or templates, and missing template entries, leave fewer or no copies.
  generator->templates = PoiLayoutGenerator::SpawnSet{{engine::TemplateRef()}, {}, {}};
  generator->Generate("m");
  EXPECT_TRUE(generator->spawned.empty());
  generator->templates.reset();
  generator->Generate("m");
  EXPECT_TRUE(generator->spawned.empty());
  generator->templates = PoiLayoutGenerator::SpawnSet{{engine::Resources::LoadTemplate(kBuilding)}, {}, {}};
  generator->blueprint->buildingCount = -2;
  generator->Generate("m");
  EXPECT_TRUE(generator->spawned.empty());
  generator->blueprint->buildingCount = 3;
  generator->generatedRoot = engine::Ref<engine::Transform>();
  generator->Generate("m");
  EXPECT_TRUE(generator->spawned.empty());
  generator->generatedRoot = GameObject::Create("Generated")->transform();
  generator->blueprint.reset();
  generator->Generate("m");
  EXPECT_TRUE(generator->spawned.empty());

  // The footprint follows the generator's transform.
  generator->blueprint = std::make_shared<PoiBlueprint>();
  generator->blueprint->landmarkCount = 0;
  generator->blueprint->coverClusters = 0;
  generator->blueprint->buildingCount = 4;
  generator->blueprint->footprintRadius = 20.0f;
  // With a spacing of 0 no distance is small enough to be crowded, so all four buildings are sure
  // to find a place.
  generator->buildingSpacing = 0.0f;
  // The moved footprint still lies within the slab, which reaches 300 m each way from the origin.
  generator->transform()->SetPosition({200.0f, 0.0f, -150.0f});
  generator->Generate("m");
  ASSERT_EQ(generator->spawned.size(), 4u);
  for (const Vector3& p : Positions(*generator)) {
    EXPECT_LE(Vector3::Distance(p, {200.0f, 0.0f, -150.0f}), 20.0f + 1e-3f);
  }
}

TEST_F(PoiLayoutGeneratorTest, QuarterTurnsRoundHalvesToEven) {
  struct Case {
    double draw;
    int turns;
  };
  // The halves decide the rule: 0.125 x 4 = 0.5 goes down to 0, 0.375 x 4 = 1.5 up to 2, 0.625 x 4
  // = 2.5 down to 2 and 0.875 x 4 = 3.5 up to 4.
  for (const Case& c : {Case{0.0, 0}, Case{0.1, 0}, Case{0.125, 0}, Case{0.2, 1}, Case{0.375, 2}, Case{0.5, 2},
                        Case{0.625, 2}, Case{0.875, 4}, Case{0.999, 4}}) {
    EXPECT_EQ(PoiLayoutGenerator::QuarterTurns(c.draw), c.turns) << c.draw;
  }
  // Four quarter turns are a whole turn: the same orientation as none.
  EXPECT_NEAR(engine::Quaternion::Angle(engine::Quaternion::Euler(0, 360, 0), engine::Quaternion::identity()), 0.0f,
              1e-3f);

  MakeGround({-300, 0, -300}, {300, 0, 300});
  PoiLayoutGenerator* generator = MakeGenerator(1, 18, 14, 150.0f);
  generator->Generate("turns");
  for (const auto& copy : generator->spawned) {
    const float yaw = copy->transform()->eulerAngles().y;
    // The small offset guards against wrap-around: a yaw of 89.995 would leave a remainder near
    // 90, but with 0.01 added it leaves 0.005, within the tolerance.
    EXPECT_NEAR(std::fmod(yaw + 0.01f, 90.0f), 0.01f, 0.02f) << yaw;
  }
}

TEST_F(PoiLayoutGeneratorTest, SpacingHoldsWithinEachGroupOnly) {
  MakeGround({-300, 0, -300}, {300, 0, 300});
  PoiLayoutGenerator* generator = MakeGenerator(4, 30, 30, 70.0f, "dense");
  generator->buildingSpacing = 18.0f;
  generator->coverSpacing = 7.0f;
  generator->Generate("spacing");
  const std::string building = std::string(kBuilding) + "(Clone)";
  const std::string landmark = std::string(kLandmark) + "(Clone)";
  const std::string cover = std::string(kCover) + "(Clone)";
  const auto buildings = Positions(*generator, building.c_str());
  const auto landmarks = Positions(*generator, landmark.c_str());
  const auto covers = Positions(*generator, cover.c_str());
  // The minimum counts give the distance checks below something to measure; with fewer than two
  // copies in a group, `closest` returns infinity and its spacing check would pass trivially.
  ASSERT_GE(buildings.size(), 5u);
  ASSERT_GE(landmarks.size(), 2u);
  ASSERT_GE(covers.size(), 10u);
  auto closest = [](const std::vector<Vector3>& a, const std::vector<Vector3>& b, bool same) {
    float best = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < a.size(); ++i) {
      // Within one list the inner loop starts after i, so a point is not compared with itself,
      // which would give 0.
      for (std::size_t j = same ? i + 1 : 0; j < b.size(); ++j) best = std::min(best, Vector3::Distance(a[i], b[j]));
    }
    return best;
  };
  EXPECT_GE(closest(buildings, buildings, true), 18.0f);
  EXPECT_GE(closest(landmarks, landmarks, true), 22.0f);
  EXPECT_GE(closest(covers, covers, true), 7.0f);
  // Pairs from different groups do come closer than the building or cover spacing, which shows
  // that a group ignores the copies of the others.
  EXPECT_LT(closest(landmarks, buildings, false), 18.0f);
  EXPECT_LT(closest(buildings, covers, false), 7.0f);
  // The footprint was too crowded for all 30 buildings: items whose 30 tries failed are simply missing.
  EXPECT_LT(buildings.size(), 30u);
}

TEST_F(PoiLayoutGeneratorTest, CopiesNeverStackOnEarlierCopies) {
  MakeGround({-300, 0, -300}, {300, 0, 300});
  // This replaces the fixture's building and has to come before MakeGenerator, which loads the
  // template.
  RegisterBox(kBuilding, {30.0f, 10.0f, 30.0f});  // wide flat roofs over most of the footprint
  PoiLayoutGenerator* generator = MakeGenerator(1, 25, 25, 25.0f);
  generator->buildingSpacing = 0.0f;
  generator->coverSpacing = 0.0f;
  generator->Generate("stack");
  ASSERT_EQ(generator->spawned.size(), 51u);
  // A ray that stopped on a roof would put its copy at y = 10, or at 20 on the landmark.
  for (const Vector3& p : Positions(*generator)) EXPECT_NEAR(p.y, 0.0f, 1e-4f);

  // Clear destroys every copy, the last first, and empties the list.
  std::vector<engine::Ref<GameObject>> copies = generator->spawned;
  generator->Clear();
  EXPECT_TRUE(generator->spawned.empty());
  for (const auto& copy : copies) EXPECT_FALSE(copy.valid());
  Step();
  EXPECT_EQ(generator->generatedRoot->childCount(), 0);
  // A second Clear finds an empty list and has nothing to destroy.
  generator->Clear();
}

}  // namespace
}  // namespace Zor::World
