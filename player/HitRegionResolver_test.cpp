/*
 * Checks the height bands of Resolve, the effect of the root's transform on them, the result
 * without a root, and the labels. The multiplier is an output argument, so tests that check it
 * start it at 0 to show that Resolve wrote it.
 */
#include "player/HitRegionResolver.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Engine.h"
#include "engine/math/Quaternion.h"
#include "engine/testing/EngineTest.h"

namespace Zor::Combat {
namespace {

using engine::Vector3;

class HitRegionResolverTest : public engine::testing::EngineTest {};

struct RegionCase {
  float height;
  HitRegion region;
  float multiplier;
};

// Each bound is tried exactly and 0.001 below, where the next lower region must take over. Heights
// far above and below the body still give Head and Leg.
TEST_F(HitRegionResolverTest, RegionsAndMultipliersAtTheirBoundaries) {
  engine::GameObject* root = engine::GameObject::Create("Target");
  root->transform()->SetPosition(Vector3(5, 0, -3));  // heights exact in single precision
  const std::vector<RegionCase> cases = {
      {2.5f, HitRegion::Head, 2.15f},      {1.48f, HitRegion::Head, 2.15f},    {1.479f, HitRegion::Neck, 1.35f},
      {1.30f, HitRegion::Neck, 1.35f},     {1.299f, HitRegion::Torso, 1.0f},   {0.88f, HitRegion::Torso, 1.0f},
      {0.879f, HitRegion::Abdomen, 0.92f}, {0.58f, HitRegion::Abdomen, 0.92f}, {0.579f, HitRegion::Leg, 0.72f},
      {-1.0f, HitRegion::Leg, 0.72f},
  };
  for (const RegionCase& c : cases) {
    float multiplier = 0.0f;
    // The point lies 0.3 and 0.2 off the root's axis sideways, which has no effect because only
    // the height counts.
    EXPECT_EQ(HitRegionResolver::Resolve(root->transform(), Vector3(5.3f, c.height, -3.2f), multiplier), c.region)
        << c.height;
    EXPECT_FLOAT_EQ(multiplier, c.multiplier) << c.height;
  }
}

TEST_F(HitRegionResolverTest, TheRootsScaleAndRotationApply) {
  engine::GameObject* root = engine::GameObject::Create("Big");
  root->transform()->SetLocalScale(Vector3(2, 2, 2));
  float multiplier = 0.0f;
  // A scale of 2 halves the local height: 2.96 becomes 1.48, just Head, and 2.9 becomes 1.45,
  // which is Neck.
  EXPECT_EQ(HitRegionResolver::Resolve(root->transform(), Vector3(0, 2.96f, 0), multiplier), HitRegion::Head);
  EXPECT_EQ(HitRegionResolver::Resolve(root->transform(), Vector3(0, 2.9f, 0), multiplier), HitRegion::Neck);

  engine::GameObject* lying = engine::GameObject::Create("Lying");
  lying->transform()->SetRotation(engine::Quaternion::Euler(0, 0, -90));  // local up points along world +x
  EXPECT_EQ(HitRegionResolver::Resolve(lying->transform(), Vector3(1.6f, 0, 0), multiplier), HitRegion::Head);
  // For the lying target a point 1.6 up in the world has a local height of about 0, hence Leg.
  EXPECT_EQ(HitRegionResolver::Resolve(lying->transform(), Vector3(0, 1.6f, 0), multiplier), HitRegion::Leg);
}

// With a root at the origin, 1.7 would be Head; without one the height is never looked at.
TEST_F(HitRegionResolverTest, NoRootIsTorso) {
  float multiplier = 0.0f;
  EXPECT_EQ(HitRegionResolver::Resolve(nullptr, Vector3(0, 1.7f, 0), multiplier), HitRegion::Torso);
  EXPECT_EQ(multiplier, 1.0f);
}

TEST(HitRegionResolverLabelTest, UpperCaseNamesOrTheNumber) {
  EXPECT_EQ(HitRegionResolver::Label(HitRegion::Head), "HEAD");
  EXPECT_EQ(HitRegionResolver::Label(HitRegion::Neck), "NECK");
  EXPECT_EQ(HitRegionResolver::Label(HitRegion::Torso), "TORSO");
  EXPECT_EQ(HitRegionResolver::Label(HitRegion::Abdomen), "ABDOMEN");
  EXPECT_EQ(HitRegionResolver::Label(HitRegion::Arm), "ARM");
  EXPECT_EQ(HitRegionResolver::Label(HitRegion::Leg), "LEG");
  // 9 matches no case of the switch, so the number itself is returned as text.
  EXPECT_EQ(HitRegionResolver::Label(static_cast<HitRegion>(9)), "9");
}

}  // namespace
}  // namespace Zor::Combat
