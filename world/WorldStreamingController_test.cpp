#include "world/WorldStreamingController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/testing/EngineTest.h"

namespace Zor::World {
namespace {

using engine::GameObject;
using engine::Vector3;

/// A cell with a high-detail root, a low-detail root (when asked) and one gameplay collider.
struct TestCell {
  WorldCell* cell = nullptr;
  GameObject* high = nullptr;
  GameObject* low = nullptr;
  engine::BoxCollider* collider = nullptr;

  static TestCell Make(GridCell at, bool withLow = true) {
    TestCell t;
    GameObject* go = GameObject::Create("Cell");
    t.cell = go->AddComponent<WorldCell>().get();
    t.cell->coordinates = at;
    t.high = GameObject::Create("High", go->transform());
    t.cell->highDetailRoot = t.high;
    if (withLow) {
      t.low = GameObject::Create("Low", go->transform());
      t.cell->lowDetailRoot = t.low;
    }
    t.collider = t.high->AddComponent<engine::BoxCollider>().get();
    t.cell->gameplayColliders = {t.collider, engine::Ref<engine::Collider>()};
    return t;
  }
  bool objectOn() const { return cell->gameObject()->activeSelf(); }
};

class WorldStreamingControllerTest : public engine::testing::EngineTest {
 protected:
  std::shared_ptr<WorldGridDefinition> grid = std::make_shared<WorldGridDefinition>();

  WorldStreamingController* MakeController(engine::Transform* target, std::vector<engine::Ref<WorldCell>> cells = {}) {
    // Built like authored content: the fields are set before the controller's creation runs.
    engine::BuildScope build;
    auto* controller = GameObject::Create("Streaming")->AddComponent<WorldStreamingController>().get();
    controller->grid = grid;
    controller->target = target;
    controller->cells = std::move(cells);
    return controller;
  }
};

TEST_F(WorldStreamingControllerTest, CellsOfPositionsAndTheirCentres) {
  struct Case {
    Vector3 world;
    GridCell cell;
  };
  for (const Case& c : {Case{{-1, 0, 300}, {-1, 1}}, Case{{0, 50, 0}, {0, 0}}, Case{{255.9f, 0, -0.1f}, {0, -1}},
                        Case{{256, 0, -256}, {1, -1}}, Case{{-257, 0, 511}, {-2, 1}}}) {
    const GridCell cell = grid->WorldToCell(c.world);
    EXPECT_EQ(cell.i, c.cell.i) << c.world.x;
    EXPECT_EQ(cell.j, c.cell.j) << c.world.z;
  }
  EXPECT_EQ(grid->CellCenter({-1, 1}), Vector3(-128.0f, 0.0f, 384.0f));

  // Far and non-finite positions saturate instead of overflowing.
  const float inf = std::numeric_limits<float>::infinity();
  const GridCell far = grid->WorldToCell({1e30f, 0, -inf});
  EXPECT_EQ(far.i, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(far.j, std::numeric_limits<std::int32_t>::min());
  const GridCell nan = grid->WorldToCell({std::nanf(""), 0, 10});
  EXPECT_EQ(nan.i, 0);
  // A small cell size (below the editor's 64) still works.
  grid->cellSize = 0.5f;
  EXPECT_EQ(grid->WorldToCell({-1.2f, 0, 3.0f}).i, -3);
}

TEST_F(WorldStreamingControllerTest, StateByStepsFromTheTargetsCell) {
  GameObject* target = GameObject::Create("Player");
  target->transform()->SetPosition({10.0f, 0.0f, 10.0f});  // cell (0, 0)
  struct Case {
    GridCell at;
    bool withLow;
    bool high, low, collider, object;
  };
  const std::vector<Case> cases = {
      {{0, 0}, true, true, false, true, true},      // the target's cell
      {{2, 2}, true, true, false, true, true},      // two steps diagonally: active
      {{3, 0}, true, false, true, false, true},     // three steps along x: preloaded
      {{-3, 3}, true, false, true, false, true},    // three steps diagonally: preloaded
      {{4, 0}, true, false, false, false, false},   // four steps: off
      {{0, -3}, false, false, false, false, true},  // preloaded without a low-detail root: only its object
  };
  std::vector<TestCell> cells;
  for (const Case& c : cases) cells.push_back(TestCell::Make(c.at, c.withLow));
  MakeController(target->transform());
  Step();
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(testing::Message() << "cell " << c.at.i << ", " << c.at.j);
    EXPECT_EQ(cells[k].high->activeSelf(), c.high);
    if (cells[k].low) EXPECT_EQ(cells[k].low->activeSelf(), c.low);
    EXPECT_EQ(cells[k].collider->enabled(), c.collider);
    EXPECT_EQ(cells[k].objectOn(), c.object);
  }

  // Radii the other way round: cells three steps away are active, and so on.
  grid->activeRadiusCells = 3;
  grid->preloadRadiusCells = 2;
  RunFor(0.4);
  EXPECT_TRUE(cells[2].high->activeSelf());
  EXPECT_FALSE(cells[2].low->activeSelf());
  EXPECT_TRUE(cells[2].objectOn());
  EXPECT_TRUE(cells[2].collider->enabled());
  EXPECT_FALSE(cells[4].objectOn());
}

TEST_F(WorldStreamingControllerTest, TheLastOfTwoCellsWithTheSameCoordinatesWins) {
  GameObject* target = GameObject::Create("Player");
  TestCell first = TestCell::Make({5, 5});
  TestCell second = TestCell::Make({5, 5});
  first.cell->gameObject()->SetActive(false);  // inactive cells are gathered too
  TestCell near = TestCell::Make({0, 0});
  near.cell->gameObject()->SetActive(false);
  WorldStreamingController* controller = MakeController(target->transform());
  ASSERT_EQ(controller->Lookup().size(), 2u);
  EXPECT_EQ(controller->Lookup().at({5, 5}).get(), second.cell);
  Step();
  EXPECT_TRUE(near.objectOn());
  EXPECT_FALSE(second.objectOn());
  // The earlier duplicate is not managed: moving next to it leaves it as it was.
  target->transform()->SetPosition({5 * 256.0f + 1, 0, 5 * 256.0f + 1});
  RunFor(0.4);
  EXPECT_TRUE(second.objectOn());
  EXPECT_FALSE(first.objectOn());

  // Cells set by hand are the only ones managed.
  TestCell own = TestCell::Make({40, 40});
  WorldStreamingController* byHand = MakeController(target->transform(), {own.cell});
  EXPECT_EQ(byHand->Lookup().size(), 1u);
}

TEST_F(WorldStreamingControllerTest, RefreshesOnUnscaledTimeEveryInterval) {
  GameObject* target = GameObject::Create("Player");
  TestCell cell = TestCell::Make({0, 0});
  WorldStreamingController* controller = MakeController(target->transform());
  controller->refreshSeconds = 0.5f;
  engine::Time::SetTimeScale(0.0f);  // game time stands still; streaming goes on
  Step(0.1f);
  EXPECT_TRUE(cell.high->activeSelf());
  target->transform()->SetPosition({5000.0f, 0.0f, 0.0f});
  RunFor(0.35, 0.1f);  // up to 0.45 s: not due yet
  EXPECT_TRUE(cell.objectOn());
  RunFor(0.1, 0.1f);  // 0.55 s
  EXPECT_FALSE(cell.objectOn());

  // The interval never goes below 0.05 s: catch a refresh, then the next one comes 0.05 s later.
  controller->refreshSeconds = 0.0f;
  target->transform()->SetPosition({0.0f, 0.0f, 0.0f});
  ASSERT_TRUE(RunUntil([&] { return cell.objectOn(); }, 1.0, 0.01f));
  target->transform()->SetPosition({5000.0f, 0.0f, 0.0f});
  RunFor(0.035, 0.01f);
  EXPECT_TRUE(cell.objectOn());
  RunFor(0.02, 0.01f);
  EXPECT_FALSE(cell.objectOn());
  engine::Time::SetTimeScale(1.0f);
}

TEST_F(WorldStreamingControllerTest, GridGuards) {
  GameObject* target = GameObject::Create("Player");
  TestCell cell = TestCell::Make({0, 0});
  cell.cell->gameObject()->SetActive(false);

  // No grid or no target: nothing happens.
  WorldStreamingController* noGrid = MakeController(target->transform());
  noGrid->grid.reset();
  WorldStreamingController* noTarget = MakeController(nullptr);
  RunFor(0.5);
  EXPECT_FALSE(cell.objectOn());
  noGrid->SetEnabled(false);
  noTarget->SetEnabled(false);

  // A cell size of 0 or less or not finite counts as no grid, with one warning.
  for (float size : {0.0f, -256.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(size);
    grid = std::make_shared<WorldGridDefinition>();
    grid->cellSize = size;
    WorldStreamingController* controller = MakeController(target->transform());
    const int before = log().CountContaining("streaming is suspended");
    RunFor(1.0);
    EXPECT_EQ(log().CountContaining("streaming is suspended"), before + 1);
    EXPECT_FALSE(cell.objectOn());
    controller->SetEnabled(false);
  }

  // A far or non-finite target saturates its cell: every cell is off, nothing overflows.
  grid = std::make_shared<WorldGridDefinition>();
  TestCell edge = TestCell::Make({std::numeric_limits<std::int32_t>::min(), 0});
  MakeController(target->transform());
  for (Vector3 far : {Vector3(3e38f, 0, 0), Vector3(std::numeric_limits<float>::infinity(), 0, 0)}) {
    target->transform()->SetPosition(far);
    RunFor(0.4);
    EXPECT_FALSE(cell.objectOn());
    EXPECT_FALSE(edge.objectOn());
  }
  target->transform()->SetPosition({-std::numeric_limits<float>::infinity(), 0, 1});
  RunFor(0.4);
  EXPECT_TRUE(edge.objectOn());
  EXPECT_FALSE(cell.objectOn());
}

}  // namespace
}  // namespace Zor::World
