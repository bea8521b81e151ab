/*
 * Checks the road's segments, bend and shoulders through the public BuildIfNeeded. The first test
 * uses the default end points, works back from the placed pieces to the curve they were sampled
 * from, inspects one segment closely and builds again to see that nothing is added. The second
 * covers segment counts below the minimum and a road whose ends coincide. Shoulders share one
 * name, so a particular one is found by its place right after its carriageway.
 */
#include "world/legacy/StarterPoiRoadLink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/math/Mathf.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/text/Format.h"
#include "world/legacy/testing/HierarchyQuery.h"
#include "world/legacy/testing/LegacyBuilderTest.h"

namespace Zor::World {
namespace {

using engine::GameObject;
using engine::Mathf;
using engine::Vector3;
using Testing::CountNamed;
using Testing::FindNamed;
using Testing::FirstNamed;

class StarterPoiRoadLinkTest : public Testing::LegacyBuilderTest {
 protected:
  StarterPoiRoadLink* MakeLink() {
    return GameObject::Create("OldCrown_CopperPort_Road")->AddComponent<StarterPoiRoadLink>().get();
  }
  // Collects the pieces by number, so the result follows the road and not the hierarchy. A name
  // that is not found leaves a null entry, which the caller has to check.
  static std::vector<GameObject*> Carriageway(const GameObject* root, int n) {
    std::vector<GameObject*> out;
    for (int i = 0; i < n; ++i) out.push_back(FirstNamed(root, "Road_" + engine::FormatInt(i, 2)));
    return out;
  }
};

TEST_F(StarterPoiRoadLinkTest, DefaultsGiveSevenSegmentsFourteenShouldersAndTheBulge) {
  StarterPoiRoadLink* link = MakeLink();
  link->BuildIfNeeded();
  GameObject* root = FirstNamed(link->gameObject(), "GeneratedRoad");
  ASSERT_NE(root, nullptr);
  // Seven segments of three pieces each: one carriageway and two shoulders.
  EXPECT_EQ(root->transform()->childCount(), 21);
  EXPECT_EQ(CountNamed(root, "Shoulder"), 14);
  // Numbering starts at 0, so Road_07 would be an eighth segment.
  EXPECT_EQ(CountNamed(root, "Road_07"), 0);
  const auto roads = Carriageway(root, 7);
  for (GameObject* r : roads) ASSERT_NE(r, nullptr);

  // Points along the chain: each segment's middle lies halfway between its ends.
  const Vector3 start = link->start;
  const Vector3 v = link->end - link->start;
  const Vector3 right = Vector3::Cross(Vector3::up(), v.normalized());
  Vector3 prev = start;
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    // Solves middle = (prev + p) / 2 for the far end p. Each result feeds the next step, so
    // rounding errors carry along the chain, and the checks below allow 1e-3.
    const Vector3 p = roads[static_cast<std::size_t>(i)]->transform()->position() * 2.0f - prev;
    const float t = static_cast<float>(i + 1) / 7.0f;
    const Vector3 onLine = start + v * t;
    // The signed projection proves that the bend goes to the right; the plain distance after it
    // proves that there is no further shift along the road or upwards.
    EXPECT_NEAR(Vector3::Dot(p - onLine, right), 14.0f * Mathf::Sin(Mathf::PI * t), 1e-3f);
    EXPECT_NEAR(Vector3::Distance(p, onLine), std::fabs(14.0f * Mathf::Sin(Mathf::PI * t)), 1e-3f);
    prev = p;
  }
  // After the loop prev holds the last segment's far end, where the bend has returned to zero.
  EXPECT_NEAR(Vector3::Distance(prev, link->end), 0.0f, 1e-3f);
  // Seven segments have no point at t = 0.5, so the full 14 m is not reached; the widest points
  // are at 3/7 and 4/7.
  EXPECT_NEAR(14.0f * Mathf::Sin(Mathf::PI * 3.0f / 7.0f), 13.65f, 0.01f);

  // Segment 0: carriageway and its two shoulders right behind it, 4.6 m to each side along the segment's right.
  engine::Transform* road = roads[0]->transform();
  const int at = road->GetSiblingIndex();
  engine::Transform* left = root->transform()->GetChild(at + 1);
  engine::Transform* rightShoulder = root->transform()->GetChild(at + 2);
  EXPECT_EQ(left->gameObject()->name(), "Shoulder");
  EXPECT_NEAR(Vector3::Dot(left->position() - road->position(), road->right()), -4.6f, 1e-4f);
  EXPECT_NEAR(Vector3::Dot(rightShoulder->position() - road->position(), road->right()), 4.6f, 1e-4f);
  // The shoulders take the segment's rotation, so they stay parallel to it through the bend.
  EXPECT_EQ(left->rotation(), road->rotation());
  EXPECT_NEAR(road->localScale().x, 8.0f, 1e-6f);
  EXPECT_NEAR(road->localScale().y, 0.08f, 1e-6f);
  EXPECT_NEAR(left->localScale().x, 1.0f, 1e-6f);
  EXPECT_NEAR(left->localScale().y, 0.05f, 1e-6f);
  EXPECT_NEAR(left->localScale().z, road->localScale().z, 1e-5f);
  EXPECT_NE(road->gameObject()->GetComponent<engine::BoxCollider>(), nullptr);
  EXPECT_EQ(road->gameObject()->GetComponent<engine::Renderer>()->sharedMaterial()->color(),
            engine::Color(0.19f, 0.18f, 0.16f));
  EXPECT_EQ(left->gameObject()->GetComponent<engine::Renderer>()->sharedMaterial()->color(),
            engine::Color(0.58f, 0.50f, 0.34f));

  link->BuildIfNeeded();
  EXPECT_EQ(CountNamed(link->gameObject(), "GeneratedRoad"), 1);
  // The root still has its 21 pieces, so the second call added nothing inside it either.
  EXPECT_EQ(root->transform()->childCount(), 21);
}

TEST_F(StarterPoiRoadLinkTest, SegmentCountsAndDegenerateRoads) {
  struct Case {
    int segments;
    int built;
  };
  // Values below 2, negative ones included, are raised to 2; from 2 upwards the number is used as
  // it is.
  for (const Case& c : {Case{-4, 2}, Case{0, 2}, Case{1, 2}, Case{2, 2}, Case{12, 12}}) {
    SCOPED_TRACE(c.segments);
    StarterPoiRoadLink* link = MakeLink();
    link->segments = c.segments;
    link->BuildIfNeeded();
    GameObject* root = FirstNamed(link->gameObject(), "GeneratedRoad");
    EXPECT_EQ(root->transform()->childCount(), 3 * c.built);
    EXPECT_NE(FirstNamed(root, "Road_" + engine::FormatInt(c.built - 1, 2)), nullptr);
    // The name one past the last must be absent: for 12 segments Road_11 exists and Road_12 does
    // not.
    EXPECT_EQ(FirstNamed(root, "Road_" + engine::FormatInt(c.built, 2)), nullptr);
  }

  // Equal ends: no direction and no bend, so every segment has zero length and the identity rotation.
  StarterPoiRoadLink* still = MakeLink();
  still->start = still->end = Vector3(3.0f, 0.03f, 4.0f);
  still->BuildIfNeeded();
  for (GameObject* piece : FindNamed(still->gameObject(), "Shoulder")) {
    EXPECT_EQ(piece->transform()->rotation(), engine::Quaternion::identity());
    // With no length of its own, a piece keeps just the 0.6 m added for overlap.
    EXPECT_NEAR(piece->transform()->localScale().z, 0.6f, 1e-6f);
  }
  // The default seven segments are still built, all on the same spot, so the last one is Road_06.
  GameObject* road = FirstNamed(still->gameObject(), "Road_06");
  EXPECT_EQ(road->transform()->position(), Vector3(3.0f, 0.03f, 4.0f));
  EXPECT_NEAR(road->transform()->localScale().z, 0.6f, 1e-6f);
}

}  // namespace
}  // namespace Zor::World
