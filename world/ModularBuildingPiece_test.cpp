/*
 * Builds small scenes by hand and checks the edge cases of two components: how a building piece
 * rescales its LOD group and switches its colliders, and how lane anchors are picked by any
 * integer. The tests write the public authored fields directly, then call the method and look at
 * the engine objects it touched. The fixture adds nothing to the engine's own, so the tests share
 * no state here.
 */
#include "world/ModularBuildingPiece.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/testing/EngineTest.h"
#include "world/PoiLaneAuthoring.h"

namespace Zor::World {
namespace {

using engine::GameObject;

class ModularBuildingPieceTest : public engine::testing::EngineTest {};

TEST_F(ModularBuildingPieceTest, LodBiasCompoundsWithItsFloors) {
  GameObject* go = GameObject::Create("Piece");
  auto* piece = go->AddComponent<ModularBuildingPiece>().get();
  piece->ApplyLodBias(0.1f);  // no group: nothing
  auto* group = go->AddComponent<engine::LODGroup>().get();
  piece->lodGroup = group;
  group->SetSize(10.0f);
  struct Step {
    float multiplier;
    float size;
  };
  // A multiplier counts as at least 0.25; each call scales the size it finds; the size never drops below 0.01.
  for (const Step& s : {Step{0.1f, 2.5f}, Step{0.1f, 0.625f}, Step{2.0f, 1.25f}, Step{0.25f, 0.3125f},
                        Step{-3.0f, 0.078125f}, Step{0.25f, 0.01953125f}, Step{0.25f, 0.01f}, Step{0.25f, 0.01f}}) {
    // The steps form one chain, so their order matters: 10 x 0.25 = 2.5, x 0.25 = 0.625, x 2 =
    // 1.25. From 0.01953125 a quarter would be about 0.0049, so the floor takes over, and the
    // repeated last step shows that it holds.
    piece->ApplyLodBias(s.multiplier);
    EXPECT_FLOAT_EQ(group->size(), s.size) << s.multiplier;
  }
}

TEST_F(ModularBuildingPieceTest, GameplayCollidersFollowAndMissingOnesAreSkipped) {
  GameObject* go = GameObject::Create("Piece");
  auto* piece = go->AddComponent<ModularBuildingPiece>().get();
  piece->SetGameplayActive(false);  // no colliders: nothing
  auto* a = go->AddComponent<engine::BoxCollider>().get();
  auto* gone = GameObject::Create("Gone")->AddComponent<engine::BoxCollider>().get();
  auto* b = GameObject::Create("Wall", go->transform())->AddComponent<engine::BoxCollider>().get();
  // An empty reference and one whose object is destroyed on the next line both sit between live
  // colliders, so the loop must carry on past them to reach b.
  piece->colliders = {a, engine::Ref<engine::Collider>(), gone, b};
  engine::DestroyImmediate(gone->gameObject());
  piece->SetGameplayActive(false);
  EXPECT_FALSE(a->enabled());
  EXPECT_FALSE(b->enabled());
  piece->SetGameplayActive(true);
  EXPECT_TRUE(a->enabled());
  EXPECT_TRUE(b->enabled());
  EXPECT_EQ(piece->PieceType(), BuildingPieceType::Wall);
  EXPECT_EQ(piece->GridSize(), (std::array<int, 3>{1, 1, 1}));
}

TEST_F(ModularBuildingPieceTest, LaneAnchorsPickCyclicallyFromEitherEnd) {
  auto* lanes = GameObject::Create("Lanes")->AddComponent<PoiLaneAuthoring>().get();
  EXPECT_EQ(lanes->GetLootAnchor(0), nullptr);
  EXPECT_EQ(lanes->GetVehicleAnchor(3), nullptr);
  EXPECT_EQ(lanes->GetFlankAnchor(-1), nullptr);
  engine::Transform* anchors[3];
  for (int i = 0; i < 3; ++i) {
    anchors[i] = GameObject::Create("Anchor" + std::to_string(i))->transform();
    lanes->lootLaneAnchors.emplace_back(anchors[i]);
  }
  lanes->flankAnchors = {anchors[2]};
  struct Case {
    int index;
    int anchor;
  };
  for (const Case& c : {Case{0, 0}, Case{2, 2}, Case{3, 0}, Case{-5, 2}, Case{-1, 1}, Case{7, 1},
                        Case{std::numeric_limits<int>::min(), 2}, Case{std::numeric_limits<int>::max(), 1}}) {
    // With three anchors, -5 gives 5 % 3 = 2 and the smallest int gives 2147483648 % 3 = 2.
    EXPECT_EQ(lanes->GetLootAnchor(c.index), anchors[c.anchor]) << c.index;
  }
  EXPECT_EQ(lanes->GetFlankAnchor(-9), anchors[2]);
  EXPECT_EQ(lanes->LootLaneAnchors().size(), 3u);
}

}  // namespace
}  // namespace Zor::World
