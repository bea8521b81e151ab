#include "world/SafeSpawnResolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/math/Mathf.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/testing/EngineTest.h"

namespace Zor::World {
namespace {

using engine::Quaternion;
using engine::Vector3;

class PlainRenderer : public engine::Renderer {
  ZOR_COMPONENT(PlainRenderer)
};

engine::GameObject* Box(const std::string& name, const Vector3& center, const Vector3& size,
                        const Quaternion& rotation = Quaternion::identity()) {
  auto* go = engine::GameObject::Create(name);
  go->transform()->SetPositionAndRotation(center, rotation);
  go->AddComponent<engine::BoxCollider>()->SetSize(size);
  return go;
}

// A horizontal slab whose top face lies at `top`.
engine::GameObject* Slab(const std::string& name, float top, const Vector3& size, float x = 0.0f, float z = 0.0f) {
  return Box(name, Vector3(x, top - size.y * 0.5f, z), size);
}

// A pole standing on y = 0 just beside the column (x, z): the column's ray misses it, a standing capsule does not.
engine::GameObject* PoleBeside(float x, float z) { return Box("Pole", Vector3(x + 0.35f, 1.5f, z), {0.2f, 3, 0.2f}); }

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A wide tilted slab whose top face passes through the origin, rising towards -x, whose reported normal has an upward
// component of `normalY` or at most 1e-5 more (the tilt is nudged until rounding lands on the right side).
engine::GameObject* SlopeThroughOrigin(float normalY) {
  double angle = std::acos(static_cast<double>(normalY)) * 180.0 / 3.14159265358979323846;
  for (int attempt = 0; attempt < 50; ++attempt, angle -= 1e-5) {
    const Quaternion tilt = Quaternion::AngleAxis(static_cast<float>(angle), Vector3::forward());
    auto* slope = Box("Slope", (tilt * Vector3::up()) * -0.5f, {300, 1, 300}, tilt);
    engine::RaycastHit probe;
    if (engine::Physics::Raycast(Vector3(0, 50, 0), Vector3::down(), probe, 100.0f) && probe.normal.y >= normalY &&
        probe.normal.y < normalY + 1e-5f && std::fabs(probe.point.y) < 1e-4f) {
      return slope;
    }
    engine::DestroyImmediate(slope);
  }
  return nullptr;
}

class SafeSpawnResolverTest : public engine::testing::EngineTest {
 protected:
  SafeSpawnResolver* MakeResolver() {
    return engine::GameObject::Create("SpawnResolver")->AddComponent<SafeSpawnResolver>();
  }
  bool Resolve(const Vector3& desired, Vector3& resolved) { return resolver()->TryResolve(desired, resolved); }
  SafeSpawnResolver* resolver() {
    if (!resolver_) resolver_ = MakeResolver();
    return resolver_;
  }

 private:
  SafeSpawnResolver* resolver_ = nullptr;
};

TEST_F(SafeSpawnResolverTest, FlatGroundGivesTheHitRaisedByEightCentimetres) {
  Slab("Ground", 2.0f, {400, 1, 400});
  Vector3 resolved;
  ASSERT_TRUE(Resolve({5, 0, -7}, resolved));
  ExpectNear(resolved, {5, 2.08f, -7});
}

TEST_F(SafeSpawnResolverTest, RoofWinsOverTheFloorBelowUnlessTheCapsuleDoesNotFitOnIt) {
  Slab("Ground", 0.0f, {400, 1, 400});
  Slab("Roof", 5.0f, {10, 0.3f, 10});
  Vector3 resolved;
  ASSERT_TRUE(Resolve({0, 0, 0}, resolved));
  ExpectNear(resolved, {0, 5.08f, 0});

  // A canopy 1.5 m over the roof leaves no standing room there: the floor of the same column is used.
  Slab("Canopy", 7.0f, {10, 0.5f, 10})->SetLayer(8);
  resolver()->groundMask = engine::LayerMask(1);
  ASSERT_TRUE(Resolve({0, 0, 0}, resolved));
  ExpectNear(resolved, {0, 0.08f, 0});
}

TEST_F(SafeSpawnResolverTest, StandingCapsuleMeetsCeilingsExactlyAsBeforeOnFlatGround) {
  // On flat ground the capsule spans 0.08 to 0.08 + 1.85 = 1.93 m above the hit.
  struct Case {
    float ceilingBottom;
    bool fits;
  };
  for (const Case& c : {Case{1.95f, true}, Case{1.90f, false}}) {
    SCOPED_TRACE(c.ceilingBottom);
    auto* ground = Slab("Ground", 0.0f, {60, 1, 60});
    auto* ceiling = Slab("Ceiling", c.ceilingBottom + 0.5f, {4, 0.5f, 4});
    ceiling->SetLayer(8);
    SafeSpawnResolver* r = MakeResolver();
    r->groundMask = engine::LayerMask(1);  // the ceiling is not ground, only an obstacle
    r->attempts = 0;
    Vector3 resolved;
    const bool ok = r->TryResolve({0, 0, 0}, resolved);
    if (c.fits) {
      ASSERT_TRUE(ok);
      ExpectNear(resolved, {0, 0.08f, 0});
    } else {
      // The origin column is refused; the first ring point outside the 4 m ceiling is used.
      ASSERT_TRUE(ok);
      ExpectNear(resolved, {10, 0.08f, 0});
    }
    engine::DestroyImmediate(ground);
    engine::DestroyImmediate(ceiling);
    engine::DestroyImmediate(r->gameObject());
  }
}

TEST_F(SafeSpawnResolverTest, WaterLikeGroundIsSkippedForTheGroundBelow) {
  enum class Marker { ObjectName, ParentName, MaterialName };
  for (Marker marker : {Marker::ObjectName, Marker::ParentName, Marker::MaterialName}) {
    SCOPED_TRACE(static_cast<int>(marker));
    auto* ground = Slab("Ground", 0.0f, {400, 1, 400});
    engine::GameObject* surface = nullptr;
    engine::GameObject* parent = nullptr;
    switch (marker) {
      case Marker::ObjectName:
        surface = Slab("Lake_Surface", 3.2f, {30, 0.2f, 30});
        break;
      case Marker::ParentName:
        parent = engine::GameObject::Create("RiverSection");
        surface = Slab("Plane", 3.2f, {30, 0.2f, 30});
        surface->transform()->SetParent(parent->transform());
        break;
      case Marker::MaterialName:
        surface = Slab("Plane", 3.2f, {30, 0.2f, 30});
        surface->AddComponent<PlainRenderer>()->SetSharedMaterial(
            std::make_shared<engine::Material>(nullptr, "Ocean_Shallow"));
        break;
    }
    Vector3 resolved;
    ASSERT_TRUE(Resolve({0, 0, 0}, resolved));
    ExpectNear(resolved, {0, 0.08f, 0});
    engine::DestroyImmediate(ground);
    engine::DestroyImmediate(parent ? parent : surface);
  }
}

TEST_F(SafeSpawnResolverTest, AMaterialWithARiverNameIsNotWater) {
  // The material test knows only "water", "ocean" and "sea".
  Slab("Ground", 0.0f, {400, 1, 400});
  auto* deck = Slab("Deck", 3.2f, {30, 0.2f, 30});
  deck->AddComponent<PlainRenderer>()->SetSharedMaterial(std::make_shared<engine::Material>(nullptr, "RiverStone"));
  Vector3 resolved;
  ASSERT_TRUE(Resolve({0, 0, 0}, resolved));
  ExpectNear(resolved, {0, 3.28f, 0});
}

TEST_F(SafeSpawnResolverTest, CapsuleBlockedByAWallMovesToTheFirstSpiralCandidate) {
  Slab("Ground", 0.0f, {400, 1, 400});
  PoleBeside(0, 0);
  Vector3 resolved;
  ASSERT_TRUE(Resolve({0, 0, 0}, resolved));
  // Spiral candidate 0: angle 0, radius 24 x sqrt(1 / 36) = 4.
  ExpectNear(resolved, {4, 0.08f, 0});
}

TEST_F(SafeSpawnResolverTest, SlopesAreJudgedByTheirNormal) {
  struct Case {
    float normalY;
    float minimumNormalY;
    bool accepted;
  };
  const Case cases[] = {
      {0.62f, 0.62f, true},   // exactly the limit is walkable, and the standing capsule clears the slope
      {0.707f, 0.62f, true},  // 45 degrees
      {0.61f, 0.62f, false},  // too steep
      {0.61f, 0.60f, true},   // the same slope with a lower limit: the refusal above is the normal test alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "normal y " << c.normalY << ", limit " << c.minimumNormalY);
    engine::GameObject* slope = SlopeThroughOrigin(c.normalY);
    ASSERT_NE(slope, nullptr);

    SafeSpawnResolver* r = MakeResolver();
    r->minimumGroundNormalY = c.minimumNormalY;
    Vector3 resolved{9, 9, 9};
    EXPECT_EQ(r->TryResolve({0, 0, 0}, resolved), c.accepted);
    if (c.accepted) {
      ExpectNear(resolved, {0, 0.08f, 0});
    } else {
      ExpectNear(resolved, {0, 0, 0}, 0.0f);
    }
    engine::DestroyImmediate(slope);
    engine::DestroyImmediate(r->gameObject());
  }
}

TEST_F(SafeSpawnResolverTest, DesiredPointsAreClampedOntoThePlayableDisc) {
  Slab("Ground", 0.0f, {600, 1, 600});
  Vector3 resolved;
  ASSERT_TRUE(Resolve({200, 0, 0}, resolved));
  ExpectNear(resolved, {78, 0.08f, 0});
  ASSERT_TRUE(Resolve({0, 0, -78}, resolved));  // on the rim: not moved
  ExpectNear(resolved, {0, 0.08f, -78});

  resolver()->maxPlayableRadius = 5.0f;  // used as 20
  ASSERT_TRUE(Resolve({30, 0, 40}, resolved));
  ExpectNear(resolved, {12, 0.08f, 16});
}

TEST_F(SafeSpawnResolverTest, SpiralCandidatesBeyondTheDiscCollapseOntoItsRim) {
  Slab("Ground", 0.0f, {600, 1, 600});
  PoleBeside(78, 0);
  Vector3 resolved;
  ASSERT_TRUE(Resolve({200, 0, 0}, resolved));
  // Candidate 0 (82, 0) is pulled back onto the blocked rim point; candidate 1 lies inside the disc.
  const float angle = 137.50777f * engine::Mathf::Deg2Rad;
  const float r = 24.0f * std::sqrt(2.0f / 36.0f);
  ExpectNear(resolved, {78 + r * std::cos(angle), 0.08f, r * std::sin(angle)});
}

TEST_F(SafeSpawnResolverTest, WithoutSpiralAttemptsTheRingsAroundTheOriginAreTried) {
  Slab("Ground", 0.0f, {600, 1, 600});
  PoleBeside(30, 0);
  resolver()->attempts = 0;
  Vector3 resolved;
  ASSERT_TRUE(Resolve({30, 0, 0}, resolved));
  ExpectNear(resolved, {0, 0.08f, 0});
}

TEST_F(SafeSpawnResolverTest, FailsCleanlyWithFalseAndTheZeroVector) {
  Vector3 resolved{1, 2, 3};
  EXPECT_FALSE(Resolve({10, 0, 10}, resolved));
  ExpectNear(resolved, Vector3::zero(), 0.0f);

  // 120 m above all ground: the 80 m window finds nothing, nor do the rings at the same height.
  Slab("Ground", 0.0f, {600, 1, 600});
  resolved = {1, 2, 3};
  EXPECT_FALSE(Resolve({0, 120, 0}, resolved));
  ExpectNear(resolved, Vector3::zero(), 0.0f);
  EXPECT_TRUE(Resolve({0, 79, 0}, resolved));

  // Only water-like ground anywhere.
  for (auto* go : engine::GameObject::FindAll("Ground", true)) engine::DestroyImmediate(go);
  Slab("SeaFloor", 0.0f, {600, 1, 600});
  resolved = {1, 2, 3};
  EXPECT_FALSE(Resolve({0, 0, 0}, resolved));
  ExpectNear(resolved, Vector3::zero(), 0.0f);
  EXPECT_TRUE(log().entries().empty());
}

}  // namespace
}  // namespace Zor::World
