/*
 * Checks the generated town by piece name, calling the private build through LegacyBuildAccess.
 * One test keeps the authored defaults and pins the seeded result, the other sets the counts to
 * zero and below and resizes the ground. The positions and sizes of the first two houses are
 * literals that depend on the seed and on the builder's draw order, so a change to either shows up
 * here.
 */
#include "world/legacy/StarterOldCrownEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "world/legacy/testing/HierarchyQuery.h"
#include "world/legacy/testing/LegacyBuildAccess.h"
#include "world/legacy/testing/LegacyBuilderTest.h"

namespace Zor::World {
namespace {

using engine::GameObject;
using engine::Vector3;
using Testing::CountNamed;
using Testing::FindNamed;
using Testing::FirstNamed;
using Testing::LegacyBuildAccess;

class StarterOldCrownEnvironmentTest : public Testing::LegacyBuilderTest {
 protected:
  // Adds the component without building, so a test can first check that the host is empty or
  // change the authored values.
  StarterOldCrownEnvironment* Make() {
    return GameObject::Create("CindrelRuntimeWorld")->AddComponent<StarterOldCrownEnvironment>().get();
  }
};

TEST_F(StarterOldCrownEnvironmentTest, SeededHousesTowerCoverAndRoads) {
  StarterOldCrownEnvironment* town = Make();
  RunFor(0.1);  // nothing at creation or start
  EXPECT_EQ(town->transform()->childCount(), 0);
  LegacyBuildAccess::Build(*town);
  GameObject* root = FirstNamed(town->gameObject(), "GeneratedOldCrown");
  ASSERT_NE(root, nullptr);
  const std::vector<std::pair<const char*, int>> counts = {
      {"Ground", 1},  {"CrownTower", 1}, {"CrownTop", 1}, {"Road_NS", 1},
      {"Road_EW", 1}, {"Body", 18},      {"Roof", 18},    {"Door", 18},
  };
  for (const auto& [name, count] : counts) EXPECT_EQ(CountNamed(root, name), count) << name;
  for (int j = 0; j < 18; ++j) EXPECT_EQ(CountNamed(root, "House_" + std::to_string(j)), 1) << j;
  for (int i = 0; i < 28; ++i) EXPECT_EQ(CountNamed(root, "Cover_" + std::to_string(i)), 1) << i;
  EXPECT_EQ(FirstNamed(root, "Ground")->transform()->localScale(), Vector3(150.0f, 1.0f, 150.0f));
  EXPECT_NE(FirstNamed(root, "CrownTower")->GetComponent<engine::CapsuleCollider>(), nullptr);
  // Roads are built without a collider, leaving the ground slab as the surface to stand on.
  EXPECT_EQ(FirstNamed(root, "Road_NS")->GetComponent<engine::Collider>(), nullptr);

  struct Case {
    const char* name;
    Vector3 position;
    int floors;
    float width;
    float depth;
  };
  // The literals are rounded to three decimals, hence the 5e-4 tolerance. House_0 lies about 35.6
  // m from the centre and House_1 about 26.3 m, both within the builder's 22 to 62 m ring.
  for (const Case& c : {Case{"House_0", {10.376f, 0, -34.097f}, 3, 7.338f, 10.345f},
                        Case{"House_1", {25.327f, 0, -7.038f}, 2, 7.682f, 8.352f}}) {
    SCOPED_TRACE(c.name);
    GameObject* house = FirstNamed(root, c.name);
    const Vector3 p = house->transform()->localPosition();
    EXPECT_NEAR(p.x, c.position.x, 5e-4f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_NEAR(p.z, c.position.z, 5e-4f);
    // Searched under the house and not the root, because every house has pieces with these same
    // names.
    engine::Transform* body = FirstNamed(house, "Body")->transform();
    EXPECT_NEAR(body->localScale().x, c.width, 5e-4f);
    EXPECT_NEAR(body->localScale().z, c.depth, 5e-4f);
    // Three floors give a body 9.6 m high and a roof centred at 9.95 m.
    EXPECT_NEAR(body->localScale().y, 3.2f * c.floors, 1e-5f);
    EXPECT_NEAR(FirstNamed(house, "Roof")->transform()->localPosition().y, 3.2f * c.floors + 0.35f, 1e-5f);
    EXPECT_NEAR(FirstNamed(house, "Door")->transform()->localPosition().z, c.depth / 2.0f + 0.04f, 5e-4f);
    // Both sampled houses have at least two floors, so each must have its single band.
    EXPECT_EQ(CountNamed(house, "WindowBand"), 1);
  }
  // Cover: every third a low wall standing on the ground, the others crates.
  const auto wall = FirstNamed(root, "Cover_0")->transform();
  EXPECT_EQ(wall->localScale(), Vector3(3.2f, 1.2f, 0.65f));
  EXPECT_NEAR(wall->localPosition().y, 0.6f, 1e-6f);
  EXPECT_EQ(FirstNamed(root, "Cover_1")->transform()->localScale(), Vector3(1.2f, 1.0f, 1.2f));
  for (int i = 0; i < 28; ++i) {
    const Vector3 p = FirstNamed(root, "Cover_" + std::to_string(i))->transform()->localPosition();
    // 62 is the end of the range over which the builder spreads cover on both axes.
    EXPECT_LE(std::abs(p.x), 62.0f);
    EXPECT_LE(std::abs(p.z), 62.0f);
  }
  // A one-storey house has no window band.
  int oneStorey = 0;
  for (GameObject* body : FindNamed(root, "Body")) {
    // One storey is 3.2 m and two are 6.4 m, so 3.3 separates them with room for rounding.
    if (body->transform()->localScale().y < 3.3f) {
      ++oneStorey;
      EXPECT_EQ(CountNamed(body->transform()->parent()->gameObject(), "WindowBand"), 0);
    }
  }
  // Without this the loop would pass unnoticed if the seed gave no one-storey house at all.
  EXPECT_GT(oneStorey, 0);

  // No root test: a second build adds a second town.
  LegacyBuildAccess::Build(*town);
  // Counted from the host, because the second root is a sibling of the first and not inside it.
  EXPECT_EQ(CountNamed(town->gameObject(), "GeneratedOldCrown"), 2);
}

TEST_F(StarterOldCrownEnvironmentTest, CountsOfZeroOrLessLeaveGroundTowerAndRoads) {
  // Each count gets its own host, so the lookups cannot find the town of the previous round.
  for (int count : {0, -3}) {
    SCOPED_TRACE(count);
    StarterOldCrownEnvironment* town = Make();
    town->buildingCount = count;
    town->coverCount = count;
    town->areaSize = {90.0f, 60.0f};
    LegacyBuildAccess::Build(*town);
    GameObject* root = FirstNamed(town->gameObject(), "GeneratedOldCrown");
    // The five are Ground, CrownTower, CrownTop and the two roads, none of which depends on a
    // count.
    EXPECT_EQ(root->transform()->childCount(), 5);
    EXPECT_EQ(FirstNamed(root, "Ground")->transform()->localScale(), Vector3(90.0f, 1.0f, 60.0f));
    EXPECT_NE(FirstNamed(root, "CrownTop"), nullptr);
    EXPECT_NE(FirstNamed(root, "Road_EW"), nullptr);
  }
}

}  // namespace
}  // namespace Zor::World
