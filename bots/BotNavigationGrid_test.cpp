#include "bots/BotNavigationGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/physics/BoxCollider.h"
#include "engine/testing/EngineTest.h"

namespace Zor::Bots {
namespace {

using engine::Vector2;
using engine::Vector3;

class BotNavigationGridTest : public engine::testing::EngineTest {
 protected:
  BotNavigationGrid* MakeGrid(const Vector2& size, float cell, const Vector3& position = Vector3::zero()) {
    BotNavigationGrid* grid = nullptr;
    {
      engine::BuildScope build;
      auto* go = engine::GameObject::Create("Grid");
      go->transform()->SetPosition(position);
      grid = go->AddComponent<BotNavigationGrid>().get();
      grid->worldSize = size;
      grid->cellSize = cell;
    }
    return grid;
  }
};

TEST_F(BotNavigationGridTest, SizesItselfAndRefusesGridsItCannotHold) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    Vector2 size;
    float cell;
    int width, height;
    bool error;
  } cases[] = {
      {{2400, 2400}, 6, 400, 400, false},  // the defaults
      {{10, 13}, 6, 2, 3, false},
      {{0, -5}, 6, 1, 1, false},           // at least one cell each way
      {{2000, 2000}, 1, 2000, 2000, false},  // 4 million cells exactly
      {{2001, 2000}, 1, 1, 1, true},
      {{2400, 2400}, 0, 1, 1, true},       // would be endless
      {{2400, 2400}, -6, 1, 1, true},
      {{2400, 2400}, nan, 1, 1, true},
      {{2400, 2400}, inf, 1, 1, true},
      {{inf, 10}, 6, 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.x) + " x " + std::to_string(c.size.y) + " at " + std::to_string(c.cell));
    const int errors = log().Count(engine::LogType::Error);
    BotNavigationGrid* grid = MakeGrid(c.size, c.cell);
    EXPECT_EQ(grid->Width(), c.width);
    EXPECT_EQ(grid->Height(), c.height);
    EXPECT_EQ(log().Count(engine::LogType::Error) - errors, c.error ? 1 : 0);
    // Queries stay safe on whatever grid is left.
    int x = -1, y = -1;
    grid->WorldToCell({1e9f, 0, -1e9f}, x, y);
    EXPECT_EQ(x, c.width - 1);
    EXPECT_EQ(y, 0);
    Vector3 free;
    EXPECT_TRUE(grid->TryGetNearestWalkable(Vector3::zero(), free, 2));
    engine::DestroyImmediate(grid->gameObject());
  }
  EXPECT_TRUE(log().Contains("ZOR Bots: navigation grid cell size 0 is not a positive finite number", engine::LogType::Error));
}

TEST_F(BotNavigationGridTest, CellsMapToTheirCentresAndRebuildMarksWhatBlocks) {
  BotNavigationGrid* grid = MakeGrid({60, 60}, 6, {100, 2, 0});  // 10 x 10 cells from (70, 2, -30)
  EXPECT_EQ(grid->Origin(), Vector3(70, 2, -30));
  EXPECT_EQ(grid->CellToWorld(0, 0), Vector3(73, 2, -27));
  EXPECT_EQ(grid->CellToWorld(9, 4), Vector3(127, 2, -3));
  int x, y;
  grid->WorldToCell({127.5f, 0, -3.5f}, x, y);
  EXPECT_EQ(x, 9);
  EXPECT_EQ(y, 4);
  grid->WorldToCell({-500, 0, 500}, x, y);  // clamped
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 9);

  // A rock on cell (2, 3) and one just outside the rebuilt rectangle: only the first is seen.
  auto rock = [](const Vector3& p) {
    auto* go = engine::GameObject::Create("Rock");
    go->transform()->SetPosition(p);
    go->AddComponent<engine::BoxCollider>()->SetSize({2, 2, 2});
  };
  rock(grid->CellToWorld(2, 3) + Vector3(0, 1, 0));
  rock(grid->CellToWorld(8, 8) + Vector3(0, 1, 0));
  auto* trigger = engine::GameObject::Create("Trigger");
  trigger->transform()->SetPosition(grid->CellToWorld(3, 3) + Vector3(0, 1, 0));
  trigger->AddComponent<engine::BoxCollider>()->SetIsTrigger(true);
  EXPECT_FALSE(grid->IsBlocked(2, 3));  // free until rebuilt
  grid->RebuildLocal(engine::Rect(70, -30, 25, 25));  // cells 0..5 (ceiling) both ways
  EXPECT_TRUE(grid->IsBlocked(2, 3));
  EXPECT_FALSE(grid->IsBlocked(3, 3));  // triggers do not block
  EXPECT_FALSE(grid->IsBlocked(8, 8));
  EXPECT_FALSE(grid->IsBlocked(2, 4));
  grid->RebuildLocal(engine::Rect(0, -1000, 2000, 2000));  // clamped to the whole grid
  EXPECT_TRUE(grid->IsBlocked(8, 8));
}

TEST_F(BotNavigationGridTest, NearestWalkableSearchesRingsAndNeighboursSkipBlockedAndOutsideCells) {
  BotNavigationGrid* grid = MakeGrid({30, 30}, 10);  // 3 x 3 cells from (-15, 0, -15)
  Vector3 result;
  // Ring 0 is the cell itself.
  ASSERT_TRUE(grid->TryGetNearestWalkable({1, 0, 1}, result, 0));
  EXPECT_EQ(result, grid->CellToWorld(1, 1));
  EXPECT_FALSE(grid->TryGetNearestWalkable({1, 0, 1}, result, -1));
  EXPECT_EQ(result, Vector3(1, 0, 1));

  // Block every cell but (2, 0): ring 1 finds it, ring 0 does not; with it blocked too, the input comes back.
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 3; ++y) {
      if (x == 2 && y == 0) continue;
      auto* go = engine::GameObject::Create("Block");
      go->transform()->SetPosition(grid->CellToWorld(x, y) + Vector3(0, 1, 0));
      go->AddComponent<engine::BoxCollider>()->SetSize({2, 2, 2});
    }
  grid->RebuildLocal(engine::Rect(-15, -15, 30, 30));
  EXPECT_FALSE(grid->TryGetNearestWalkable({1, 0, 1}, result, 0));
  ASSERT_TRUE(grid->TryGetNearestWalkable({1, 0, 1}, result, 1));
  EXPECT_EQ(result, grid->CellToWorld(2, 0));
  ASSERT_TRUE(grid->TryGetNearestWalkable({1, 0, 1}, result, 1000000));  // a huge radius is harmless
  const auto around = grid->GetNeighbors({1, 0, 1});
  ASSERT_EQ(around.size(), 1u);
  EXPECT_EQ(around[0], grid->CellToWorld(2, 0));

  // At a corner of a free grid at most three neighbours exist.
  BotNavigationGrid* open = MakeGrid({30, 30}, 10, {500, 0, 500});
  EXPECT_EQ(open->GetNeighbors({480, 0, 480}).size(), 3u);
  EXPECT_EQ(open->GetNeighbors({500, 0, 500}).size(), 8u);
}

}  // namespace
}  // namespace Zor::Bots
