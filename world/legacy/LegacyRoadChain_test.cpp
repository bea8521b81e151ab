/*
 * Checks the roads that the legacy road links build as chains of box segments: where the joints
 * fall, how long a segment is and what a repeated build does. Each test builds through the link
 * components or LegacyRoadChain::Build, finds the segments by name and, where it checks the path,
 * turns their middles back into joints with ChainPoints. The joints are compared with a straight
 * line plus sine offsets that vanish at both ends. This relies on the search returning segments in
 * the order they were built, since each joint is worked out from the one before.
 */
#include "world/legacy/LegacyRoadChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/math/Mathf.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "world/legacy/AirstripRoadLink.h"
#include "world/legacy/DryfieldRoadLinks.h"
#include "world/legacy/LanternCoastRoadLink.h"
#include "world/legacy/QuarryRoadLink.h"
#include "world/legacy/SaltworksRoadLink.h"
#include "world/legacy/testing/HierarchyQuery.h"
#include "world/legacy/testing/LegacyBuildAccess.h"
#include "world/legacy/testing/LegacyBuilderTest.h"

namespace Zor::World {
namespace {

using engine::GameObject;
using engine::Mathf;
using engine::Vector3;
using Testing::FindNamed;
using Testing::LegacyBuildAccess;

/// The chain's points after `start`, rebuilt from the segments' middles (each middle lies halfway between points).
std::vector<Vector3> ChainPoints(const std::vector<GameObject*>& segments, Vector3 start) {
  std::vector<Vector3> points;
  for (GameObject* s : segments) {
    // A middle is (start + end) / 2, so the end is 2 * middle - start, and that end is the next
    // segment's start. From a start at x = 0, middles at 5 and 15 give joints at 10 and 20. A
    // wrong start would put every later joint off by the same distance, in alternating directions.
    start = s->transform()->position() * 2.0f - start;
    points.push_back(start);
  }
  return points;
}

class LegacyRoadChainTest : public Testing::LegacyBuilderTest {};

TEST_F(LegacyRoadChainTest, AirstripChainStartsBulgesAndEndsOnTheLine) {
  auto* link = GameObject::Create("RedlineAirstrip_Road_Links")->AddComponent<AirstripRoadLink>().get();
  LegacyBuildAccess::Road(*link, {0, 0, 0}, {130, 0, 0}, 6.0f);
  const auto segments = FindNamed(link->gameObject(), "AirstripRoad");
  ASSERT_EQ(segments.size(), 13u);
  for (GameObject* s : segments) EXPECT_EQ(s->transform()->parent(), link->transform());
  const auto points = ChainPoints(segments, Vector3::zero());
  // 13 segments over 130 m put a joint every 10 m along x, and the joint at t = i / 13 is moved by
  // 8 sin(pi t) along z.
  EXPECT_NEAR(points[0].x, 10.0f, 1e-4f);
  EXPECT_NEAR(points[0].z, 8.0f * std::sin(Mathf::PI / 13.0f), 1e-4f);
  EXPECT_NEAR(points[0].z, 1.91f, 0.01f);
  EXPECT_NEAR(points[5].z, 7.94f, 0.01f);  // t = 6/13, the bulge's top
  // With an odd count no joint falls on t = 1/2, so the full 8 is not reached; 6/13 and 7/13 lie
  // evenly about the middle and share one height.
  EXPECT_NEAR(points[6].z, 7.94f, 0.01f);
  EXPECT_NEAR(points[12].x, 130.0f, 1e-3f);
  EXPECT_NEAR(points[12].z, 0.0f, 1e-4f);

  // Each segment looks from its start to its end, is 6 m wide, 0.12 m thick and 0.8 m longer than the gap.
  const Vector3 gap = points[0];
  engine::Transform* first = segments[0]->transform();
  EXPECT_NEAR(Vector3::Dot(first->forward(), gap.normalized()), 1.0f, 1e-5f);
  EXPECT_NEAR(first->localScale().x, 6.0f, 1e-6f);
  EXPECT_NEAR(first->localScale().y, 0.12f, 1e-6f);
  EXPECT_NEAR(first->localScale().z, gap.magnitude() + 0.8f, 1e-4f);
  EXPECT_NE(segments[0]->GetComponent<engine::BoxCollider>(), nullptr);
  const auto material = segments[0]->GetComponent<engine::Renderer>()->sharedMaterial();
  EXPECT_EQ(material->color(), engine::Color(0.23f, 0.22f, 0.20f));
  // Comparing the pointers, not the colours, shows that one call shares a single material among
  // its segments.
  EXPECT_EQ(segments[12]->GetComponent<engine::Renderer>()->sharedMaterial(), material);

  // No root and no test: a second call doubles the road, with a material of its own.
  LegacyBuildAccess::Road(*link, {0, 0, 0}, {130, 0, 0}, 6.0f);
  const auto doubled = FindNamed(link->gameObject(), "AirstripRoad");
  EXPECT_EQ(doubled.size(), 26u);
  // Index 13 is the first segment of the second call, because the first call's 13 segments come
  // before it.
  EXPECT_NE(doubled[13]->GetComponent<engine::Renderer>()->sharedMaterial(), material);
}

TEST_F(LegacyRoadChainTest, EachLinkBendsAlongItsOwnAxis) {
  struct Case {
    const char* segment;
    std::size_t count;
    float amplitude;
    bool alongX;  // the offset is added to x (else to z)
    float extra;
  };
  GameObject* host = GameObject::Create("Links");
  auto* coast = host->AddComponent<LanternCoastRoadLink>().get();
  auto* salt = host->AddComponent<SaltworksRoadLink>().get();
  auto* quarry = host->AddComponent<QuarryRoadLink>().get();
  const Vector3 a(0, 0, 0);
  const Vector3 b(0, 0, 120);  // along z: an x offset bends sideways, a z offset only stretches
  // The three links share one host and the same end points, so only the segment names tell their
  // roads apart below.
  LegacyBuildAccess::Road(*coast, a, b, 5.0f);
  LegacyBuildAccess::Road(*salt, a, b, 5.0f);
  LegacyBuildAccess::Road(*quarry, a, b, 5.0f);
  for (const Case& c : {Case{"CoastRoad", 11, 7.0f, false, 0.7f}, Case{"SaltworksRoad", 11, 7.0f, true, 0.7f},
                        Case{"QuarryRoad", 12, 10.0f, true, 0.7f}}) {
    SCOPED_TRACE(c.segment);
    const auto segments = FindNamed(host, c.segment);
    ASSERT_EQ(segments.size(), c.count);
    const auto points = ChainPoints(segments, a);
    float widest = 0.0f;
    for (std::size_t i = 0; i < points.size(); ++i) {
      // The start is not in the points, so index 0 is t = 1 / count and the last index is t = 1,
      // where the sine is back at 0.
      const float t = static_cast<float>(i + 1) / static_cast<float>(c.count);
      const float off = c.amplitude * Mathf::Sin(Mathf::PI * t);
      EXPECT_NEAR(points[i].x, c.alongX ? off : 0.0f, 1e-3f);
      // For the coast road the offset runs along the road itself: its first joint lies at 120 / 11
      // + 7 sin(pi / 11), about 10.91 + 1.97 = 12.88, with x still 0.
      EXPECT_NEAR(points[i].z, 120.0f * t + (c.alongX ? 0.0f : off), 1e-3f);
      widest = std::max(widest, std::fabs(points[i].x));
    }
    EXPECT_NEAR(points.back().z, 120.0f, 1e-3f);
    // The bound is 95% because 11 segments have no joint at the middle: the widest is 7 sin(5 pi /
    // 11), about 6.93. The quarry road's 12 segments do have one and reach the full 10.
    if (c.alongX) EXPECT_GT(widest, c.amplitude * 0.95f);
    const Vector3 gap = points[0] - a;
    EXPECT_NEAR(segments[0]->transform()->localScale().z, gap.magnitude() + c.extra, 1e-4f);
  }
}

TEST_F(LegacyRoadChainTest, DryfieldRoadsMeetOnceAndNeverTwice) {
  auto* links = GameObject::Create("Dryfield_Road_Links")->AddComponent<DryfieldRoadLinks>().get();
  LegacyBuildAccess::Build(*links);
  GameObject* root = Testing::FirstNamed(links->gameObject(), "GeneratedDryfieldRoads");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->transform()->parent(), links->transform());
  const auto segments = FindNamed(root, "RoadSegment");
  ASSERT_EQ(segments.size(), 23u);
  ASSERT_NE(links->road, nullptr);
  for (GameObject* s : segments) EXPECT_EQ(s->GetComponent<engine::Renderer>()->sharedMaterial(), links->road);

  // The first road has 13 segments and the second 10. They share one name under one root, so the
  // build order is what separates them.
  const std::vector<GameObject*> first(segments.begin(), segments.begin() + 13);
  const std::vector<GameObject*> second(segments.begin() + 13, segments.end());
  const auto p1 = ChainPoints(first, {-60.0f, 0.04f, 35.0f});
  const auto p2 = ChainPoints(second, {72.0f, 0.04f, -48.0f});
  // At t = 1 both sin(pi t) and sin(2 pi t) are 0, which is why two roads with different starts
  // can end on exactly the same point.
  for (const Vector3& end : {p1.back(), p2.back()}) {
    EXPECT_NEAR(end.x, 105.0f, 1e-3f);
    EXPECT_NEAR(end.y, 0.04f, 1e-4f);
    EXPECT_NEAR(end.z, 92.0f, 1e-3f);
  }
  EXPECT_NEAR(first[0]->transform()->localScale().x, 7.0f, 1e-6f);
  EXPECT_NEAR(second[0]->transform()->localScale().x, 6.5f, 1e-6f);
  // Both offsets: 8 sin(pi t) on x and 3 sin(2 pi t) on z, here at the second road's third point (t = 3/10).
  const float t = 3.0f / 10.0f;
  // In numbers: x = 72 + 9.9 + 6.47, about 88.37, and z = -48 + 42 + 2.85, about -3.15.
  EXPECT_NEAR(p2[2].x, 72.0f + 33.0f * t + 8.0f * Mathf::Sin(Mathf::PI * t), 1e-3f);
  EXPECT_NEAR(p2[2].z, -48.0f + 140.0f * t + 3.0f * Mathf::Sin(2.0f * Mathf::PI * t), 1e-3f);

  const auto road = links->road;
  // Unlike the airstrip link, a second build here must leave the segment count, the single root
  // and the material pointer as they were.
  LegacyBuildAccess::Build(*links);
  EXPECT_EQ(FindNamed(links->gameObject(), "RoadSegment").size(), 23u);
  EXPECT_EQ(Testing::CountNamed(links->gameObject(), "GeneratedDryfieldRoads"), 1);
  EXPECT_EQ(links->road, road);
}

TEST_F(LegacyRoadChainTest, DegenerateChains) {
  GameObject* parent = GameObject::Create("Parent");
  // No segments for a count of 0 or less.
  for (int n : {0, -3}) {
    LegacyRoadChain::Build(parent->transform(), {0, 0, 0}, {50, 0, 0}, 4.0f, n, {{0, 0, 8}, {}}, "Seg", nullptr, 0.8f);
  }
  auto* links = GameObject::Create("Dryfield_Road_Links")->AddComponent<DryfieldRoadLinks>().get();
  LegacyBuildAccess::BuildRoad(*links, parent->transform(), {0, 0, 0}, {50, 0, 0}, 4.0f, 0);
  // This has to be checked before the chains below, which add their segments to the same parent.
  EXPECT_EQ(parent->transform()->childCount(), 0);

  // Equal ends still give a chain: the offset bends it out and back.
  LegacyRoadChain::Build(parent->transform(), {5, 0, 5}, {5, 0, 5}, 4.0f, 4, {{0, 0, 8}, {}}, "Loop", nullptr, 0.8f);
  const auto loop = FindNamed(parent, "Loop");
  ASSERT_EQ(loop.size(), 4u);
  const auto points = ChainPoints(loop, {5, 0, 5});
  // Four segments put the second joint at t = 1/2, where the offset is the whole 8: 5 + 8 = 13.
  EXPECT_NEAR(points[1].z, 13.0f, 1e-4f);
  EXPECT_NEAR(points[3].z, 5.0f, 1e-4f);
  // The first gap is 8 sin(pi / 4), about 5.66, so the length is near 6.46; anything above 0.8
  // proves that the gap is not zero.
  EXPECT_GT(loop[0]->transform()->localScale().z, 0.8f);

  // A zero offset on equal ends gives zero-length segments: no direction, the identity rotation, only the overlap.
  LegacyRoadChain::Build(parent->transform(), {5, 0, 5}, {5, 0, 5}, 4.0f, 2, {}, "Flat", nullptr, 0.7f);
  for (GameObject* s : FindNamed(parent, "Flat")) {
    EXPECT_EQ(s->transform()->rotation(), engine::Quaternion::identity());
    EXPECT_NEAR(s->transform()->localScale().z, 0.7f, 1e-6f);
    EXPECT_EQ(s->transform()->position(), Vector3(5, 0, 5));
  }
}

}  // namespace
}  // namespace Zor::World
