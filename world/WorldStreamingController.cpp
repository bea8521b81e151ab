/*
 * Turns a target's position into on and off states for grid cells. Awake builds the lookup once,
 * Update holds back until the guards and the timer allow it, and Refresh then sets each live cell
 * by its distance from the target's cell.
 */
#include "world/WorldStreamingController.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace Zor::World {

namespace {
constexpr float kMinRefreshSeconds = 0.05f;
}

void WorldStreamingController::Awake() {
  if (cells.empty()) {
    for (WorldCell* cell : engine::FindObjectsOfType<WorldCell>(true)) cells.emplace_back(cell);
  }
  for (const auto& cell : cells) {
    if (cell) lookup[cell->coordinates] = cell;
  }
}

void WorldStreamingController::Update() {
  if (!grid || !target) return;
  if (!grid->HasUsableCellSize()) {
    if (!warnedUnusableGrid) {
      engine::Log::Warning(
          "ZOR World: the streaming grid's cell size is not a positive number; streaming is "
          "suspended.",
          this);
      warnedUnusableGrid = true;
    }
    return;
  }
  const float now = engine::Time::unscaledTime();
  if (now < nextRefresh) return;
  // Counted from the current time, so a long frame is followed by one refresh, not a burst of
  // overdue ones.
  nextRefresh = now + std::max(kMinRefreshSeconds, refreshSeconds);
  Refresh();
}

void WorldStreamingController::Refresh() {
  const GridCell c = grid->WorldToCell(target->position());
  for (const auto& [coordinates, cell] : lookup) {
    // A cell destroyed since creation keeps its place in the lookup and is passed over.
    if (!cell) continue;
    // In 64 bits: two saturated indices can lie the whole int range apart.
    const std::int64_t d =
        std::max(std::llabs(std::int64_t{coordinates.i} - c.i), std::llabs(std::int64_t{coordinates.j} - c.j));
    // The larger axis distance decides: from (0, 0), cell (2, 2) is 2 steps away and active by
    // default, while (-3, 3) is 3 and only preloaded.
    cell->SetState(d <= grid->activeRadiusCells, d <= grid->preloadRadiusCells);
  }
}

}  // namespace Zor::World
