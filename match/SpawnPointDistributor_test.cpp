/*
 * Checks the order in which spawn points are handed out, the skipping of missing ones and the
 * reshuffle on reset. Points are told apart by their x coordinate, so a sequence of x values
 * stands for a sequence of points.
 */
#include "match/SpawnPointDistributor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "engine/core/Random.h"
#include "engine/testing/EngineTest.h"

namespace Zor::BattleRoyale {
namespace {

using engine::Quaternion;
using engine::Vector3;

class SpawnPointDistributorTest : public engine::testing::EngineTest {
 protected:
  engine::Transform* Point(float x, float yaw = 0.0f) {
    auto* go = engine::GameObject::Create("Spawn");
    go->transform()->SetPositionAndRotation({x, 1, 0}, Quaternion::Euler(0, yaw, 0));
    return go->transform();
  }
  SpawnPointDistributor* distributor = nullptr;
  void SetUp() override {
    EngineTest::SetUp();
    distributor = engine::GameObject::Create("Spawns")->AddComponent<SpawnPointDistributor>().get();
  }
};

TEST_F(SpawnPointDistributorTest, HandsOutThePresentPointsInTurnAndFailsOnlyWhenAllAreMissing) {
  engine::Transform* first = Point(1, 90);
  engine::Transform* third = Point(3);
  // The gap in the middle makes the cursor move two entries on one call: four draws try entries 0,
  // 1 and 2, 0, then 1 and 2, six in all.
  distributor->spawnPoints = {first, nullptr, third};
  Vector3 position;
  Quaternion rotation;
  std::vector<float> order;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(distributor->TryGetNext(position, rotation));
    order.push_back(position.x);
    if (position.x == 1) EXPECT_TRUE(rotation == Quaternion::Euler(0, 90, 0));
  }
  EXPECT_EQ(order, (std::vector<float>{1, 3, 1, 3}));
  EXPECT_EQ(distributor->NextIndex(), 6);  // every entry tried counts, the missing one too

  // A point destroyed later is skipped like a missing one.
  engine::DestroyImmediate(third->gameObject());
  // The cursor stands at 6, and 6 % 3 = 0, so the first point is next.
  ASSERT_TRUE(distributor->TryGetNext(position, rotation));
  EXPECT_EQ(position.x, 1);
  engine::DestroyImmediate(first->gameObject());
  // Starts from a non-zero value so that the zero check below proves the failing call wrote the
  // position.
  position = {9, 9, 9};
  EXPECT_FALSE(distributor->TryGetNext(position, rotation));
  EXPECT_EQ(position, Vector3::zero());
  EXPECT_TRUE(rotation == Quaternion::identity());

  distributor->spawnPoints.clear();
  EXPECT_FALSE(distributor->TryGetNext(position, rotation));
}

TEST_F(SpawnPointDistributorTest, ResetStartsOverWithAShuffleOfTheSamePoints) {
  std::vector<engine::Ref<engine::Transform>> points;
  for (int i = 0; i < 6; ++i) points.emplace_back(Point(static_cast<float>(i)));
  distributor->spawnPoints = points;
  Vector3 position;
  Quaternion rotation;
  // Moves the cursor off 0, otherwise the index check after the reset would hold without any
  // reset.
  distributor->TryGetNext(position, rotation);

  distributor->ResetDistribution();
  EXPECT_EQ(distributor->NextIndex(), 0);
  std::multiset<float> seen;
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(distributor->TryGetNext(position, rotation));
    seen.insert(position.x);
  }
  // Comparing as multisets ignores the order but still catches a lost or doubled point.
  EXPECT_EQ(seen, (std::multiset<float>{0, 1, 2, 3, 4, 5}));

  // Shuffles differ from run to run of the device's generator.
  std::set<std::vector<float>> orders;
  for (int round = 0; round < 20; ++round) {
    distributor->ResetDistribution();
    std::vector<float> order;
    for (int i = 0; i < 6; ++i) {
      distributor->TryGetNext(position, rotation);
      order.push_back(position.x);
    }
    orders.insert(order);
  }
  // Six points have 720 orders, so 20 shuffles rarely repeat; asking for more than 10 leaves room
  // for chance.
  EXPECT_GT(orders.size(), 10u);
}

}  // namespace
}  // namespace Zor::BattleRoyale
