#include "engine/physics/QueryBoundsTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsGeometry.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

// The distance from segment a-b to the box, found by a ternary search over the segment (the distance from the
// segment's point at s to a box is convex in s).
float SegmentToBoxDistance(const Vector3& a, const Vector3& b, const Bounds& box) {
  auto at = [&](float s) {
    const Vector3 p = a + (b - a) * s;
    return (Vector3::Min(Vector3::Max(p, box.min()), box.max()) - p).magnitude();
  };
  float lo = 0.0f, hi = 1.0f;
  for (int i = 0; i < 200; ++i) {
    const float m1 = lo + (hi - lo) / 3.0f, m2 = hi - (hi - lo) / 3.0f;
    if (at(m1) < at(m2)) hi = m2; else lo = m1;
  }
  return std::min({at(0.0f), at(1.0f), at((lo + hi) * 0.5f)});
}

// Outside and Inside are promises: no point of the box within reach, or every point of it well inside. Checked
// against a direct search for the nearest point and random points of the box, for spheres and capsules.
TEST(QueryBoundsTestTest, OutsideAndInsideHoldForEveryPointOfTheBox) {
  std::mt19937 rng(9041);
  auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  int outside = 0, inside = 0, unsure = 0;
  for (int round = 0; round < 4000; ++round) {
    const Vector3 p0(uniform(-10, 10), uniform(-10, 10), uniform(-10, 10));
    const Vector3 p1 = round % 3 == 0 ? p0 : p0 + Vector3(uniform(-4, 4), uniform(-4, 4), uniform(-4, 4));
    const float radius = uniform(0.0f, 8.0f);
    const Bounds box(Vector3(uniform(-10, 10), uniform(-10, 10), uniform(-10, 10)),
                     Vector3(uniform(0, 6), uniform(0, 6), uniform(0, 6)));
    const float slack = 0.01f;
    switch (QueryBoundsTest::Classify(p0, p1, radius, box, slack)) {
      case QueryBoundsTest::Side::Outside:
        ++outside;
        EXPECT_GT(SegmentToBoxDistance(p0, p1, box), radius + slack - 1e-3f) << "round " << round;
        break;
      case QueryBoundsTest::Side::Inside:
        ++inside;
        for (int k = 0; k < 20; ++k) {
          const Vector3 q(uniform(box.min().x, box.max().x), uniform(box.min().y, box.max().y),
                          uniform(box.min().z, box.max().z));
          const float d = (PhysicsGeometry::ClosestPointOnSegment(p0, p1, q) - q).magnitude();
          EXPECT_LT(d, radius - slack + 1e-3f) << "round " << round;
        }
        break;
      case QueryBoundsTest::Side::Unsure:
        ++unsure;
        // Unsure only near the surface: neither clear of it nor wholly inside by more than the slack.
        EXPECT_LE(SegmentToBoxDistance(p0, p1, box), radius + slack + 1e-3f) << "round " << round;
        break;
    }
  }
  EXPECT_GT(outside, 500);
  EXPECT_GT(inside, 40);
  EXPECT_GT(unsure, 300);
  EXPECT_EQ(QueryBoundsTest::Classify(Vector3::zero(), Vector3::zero(), std::nanf(""), Bounds(), 0.01f),
            QueryBoundsTest::Side::Unsure);
}

// A sphere's Inside answer looks only at the box's farthest corner: it must be the answer of all eight corners, as a
// capsule's test takes them, exactly, also on the boundary (radii a few steps of rounding either side of the corner's
// distance) and for boxes holding NaN or infinite coordinates.
TEST(QueryBoundsTestTest, ASpheresInsideAnswerIsThatOfAllEightCorners) {
  std::mt19937 rng(377);
  auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  auto reference = [](const Vector3& p, float radius, const Bounds& box, float slack) {
    const Vector3 mn = box.min(), mx = box.max();
    const float inner = radius - slack;
    const float innerSq = inner * inner;
    for (int i = 0; i < 8; ++i) {
      const Vector3 corner((i & 1) ? mx.x : mn.x, (i & 2) ? mx.y : mn.y, (i & 4) ? mx.z : mn.z);
      if (!((PhysicsGeometry::ClosestPointOnSegment(p, p, corner) - corner).sqrMagnitude() <= innerSq)) return false;
    }
    return true;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  int inside = 0, unsure = 0;
  for (int round = 0; round < 20000; ++round) {
    SCOPED_TRACE(round);
    const Vector3 p(uniform(-50, 50), uniform(-50, 50), uniform(-50, 50));
    Vector3 center = p + Vector3(uniform(-3, 3), uniform(-3, 3), uniform(-3, 3));
    Vector3 extents(uniform(0, 4), uniform(0, 4), uniform(0, 4));
    if (round % 97 == 0) center.y = nan;
    if (round % 89 == 0) extents.z = inf;
    const Bounds box(center, extents * 2.0f);
    const float slack = 0.01f;
    // Round the farthest corner's distance, a few floats either way.
    float farthest = 0.0f;
    for (int i = 0; i < 8; ++i) {
      const Vector3 corner((i & 1) ? box.max().x : box.min().x, (i & 2) ? box.max().y : box.min().y,
                           (i & 4) ? box.max().z : box.min().z);
      farthest = std::max(farthest, (corner - p).magnitude());
    }
    float radius = round % 2 == 0 ? farthest + slack : uniform(0, 12);
    for (int k = static_cast<int>(uniform(-4, 4)); k != 0; k += k > 0 ? -1 : 1) {
      radius = std::nextafter(radius, k > 0 ? inf : 0.0f);
    }
    const QueryBoundsTest::Side side = QueryBoundsTest::Classify(p, p, radius, box, slack);
    if (side == QueryBoundsTest::Side::Outside) continue;
    // Not outside: inside exactly when every corner is (the nearest-point test passed for both).
    const bool all = !(radius - slack > 0.0f) ? false : reference(p, radius, box, slack);
    EXPECT_EQ(side == QueryBoundsTest::Side::Inside, all) << radius << " " << farthest;
    (all ? inside : unsure) += 1;
  }
  EXPECT_GT(inside, 4000);
  EXPECT_GT(unsure, 4000);
}

class OverlapScanTest : public testing::EngineTest {};

// Random scenes of turned and stretched boxes, spheres and capsules, some on their own, some in a moving body's
// compound, some triggers, on two layers; spheres from small to ones holding most of the scene. The overlap must
// list exactly what a whole scan of the colliders' own geometry finds, in creation order (colliders within a
// millimetre of the sphere's surface are left out of the comparison: there the exact tests may round either way).
TEST_F(OverlapScanTest, OverlapSphereListsWhatAWholeScanFindsInCreationOrder) {
  std::mt19937 rng(7341);
  auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  auto randomPoint = [&] { return Vector3(uniform(-20, 20), uniform(-4, 4), uniform(-20, 20)); };
  int compared = 0, listed = 0;
  for (int scene = 0; scene < 6; ++scene) {
    std::vector<GameObject*> bodies;
    for (int i = 0; i < 3; ++i) {
      bodies.push_back(GameObject::Create("body"));
      bodies.back()->transform()->SetPosition(randomPoint());
      bodies.back()->AddComponent<Rigidbody>()->SetIsKinematic(true);
    }
    std::vector<Collider*> colliders;
    for (int i = 0; i < 60; ++i) {
      GameObject* go = GameObject::Create("shape", pick(4) == 0 ? bodies[pick(3)]->transform() : nullptr);
      go->transform()->SetPosition(randomPoint());
      go->transform()->SetRotation(Quaternion::Euler(uniform(0, 360), uniform(0, 360), uniform(0, 360)));
      go->transform()->SetLocalScale(Vector3(uniform(0.3f, 3), uniform(0.3f, 3), uniform(0.3f, 3)));
      go->SetLayer(pick(2));
      Collider* c = nullptr;
      switch (pick(3)) {
        case 0: {
          BoxCollider* box = go->AddComponent<BoxCollider>();
          box->SetSize(Vector3(uniform(0.1f, 4), uniform(0.1f, 4), uniform(0.1f, 4)));
          c = box;
          break;
        }
        case 1: {
          SphereCollider* sphere = go->AddComponent<SphereCollider>();
          sphere->SetRadius(uniform(0.05f, 2));
          c = sphere;
          break;
        }
        default: {
          CapsuleCollider* capsule = go->AddComponent<CapsuleCollider>();
          capsule->SetRadius(uniform(0.1f, 1));
          capsule->SetHeight(uniform(0.5f, 5));
          capsule->SetDirection(pick(3));
          c = capsule;
          break;
        }
      }
      c->SetIsTrigger(pick(5) == 0);
      colliders.push_back(c);
    }
    Step(1.0f / 60.0f);
    for (int probe = 0; probe < 150; ++probe) {
      const Vector3 p = randomPoint();
      const float radius = probe % 5 == 0 ? uniform(10, 40) : uniform(0.2f, 8);
      const LayerMask mask = probe % 4 == 0 ? LayerMask(1) : LayerMask::Everything();
      const auto triggers = probe % 2 == 0 ? QueryTriggerInteraction::Collide : QueryTriggerInteraction::Ignore;
      std::vector<Collider*> found = Physics::OverlapSphere(p, radius, mask, triggers);
      std::vector<Collider*> scanned;
      for (Collider* c : colliders) {
        if ((static_cast<unsigned>(mask) & (1u << c->gameObject()->layer())) == 0) continue;
        if (c->isTrigger() && triggers == QueryTriggerInteraction::Ignore) continue;
        const float d = (c->ClosestPoint(p) - p).magnitude();
        if (std::fabs(d - radius) < 1e-3f) {
          found.erase(std::remove(found.begin(), found.end(), c), found.end());
          continue;
        }
        ++compared;
        if (d < radius) scanned.push_back(c);
      }
      listed += static_cast<int>(scanned.size());
      EXPECT_EQ(found, scanned) << "scene " << scene << ", probe " << probe << " at " << p.x << "," << p.y << ","
                                << p.z << " radius " << radius;
    }
    for (Collider* c : colliders) DestroyImmediate(c->gameObject());
    for (GameObject* b : bodies) DestroyImmediate(b);
  }
  EXPECT_GT(compared, 20000);
  EXPECT_GT(listed, 3000);
}

}  // namespace
}  // namespace engine
