/*
 * Keeps a flat grid of square cells round the object, one byte each, that tells where an
 * agent-sized sphere would touch an obstacle. Awake fixes the place and size and marks each cell
 * free; cells become blocked only when RebuildLocal probes them. The queries turn a world point
 * into a cell, look at the cells round it and answer with cell centres. They find free spots, not
 * paths.
 */
#include "bots/BotNavigationGrid.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/Physics.h"

namespace Zor::Bots {

namespace {

/// max(1, ceiling(extent / cell)) in double, or -1 when it is not a finite count.
double CellCount(float extent, float cell) {
  // Rounding up covers the whole extent: 10 m at 4 m cells gives 3 cells, not 2.
  const double n = std::max(1.0, std::ceil(static_cast<double>(extent) / static_cast<double>(cell)));
  return std::isfinite(n) ? n : -1.0;
}

}  // namespace

bool BotNavigationGrid::CellSizeUsable() const { return std::isfinite(cellSize) && cellSize > 0.0f; }

void BotNavigationGrid::Awake() {
  const engine::Vector3 p = transform()->position();
  // The object marks the centre and the origin is the low corner; worldSize.y runs along world z.
  // It is computed once, so moving the object later does not move the grid.
  origin = engine::Vector3(p.x - worldSize.x / 2.0f, p.y, p.z - worldSize.y / 2.0f);
  // Set before the checks, so that each error path still leaves a grid with one valid cell.
  width = 1;
  height = 1;
  if (!CellSizeUsable()) {
    engine::Log::Error(
        fmt::format("ZOR Bots: navigation grid cell size {} is not a positive finite number; keeping a 1 x 1 grid.",
                    cellSize),
        this);
  } else {
    const double w = CellCount(worldSize.x, cellSize);
    const double h = CellCount(worldSize.y, cellSize);
    // The product is taken in double, before the casts, so an oversized grid is refused rather
    // than overflowing an int.
    if (w < 0.0 || h < 0.0 || w * h > static_cast<double>(kMaximumCells)) {
      engine::Log::Error(fmt::format("ZOR Bots: navigation grid of {} x {} m at {} m cells needs more than {} cells; "
                                     "keeping a 1 x 1 grid.",
                                     worldSize.x, worldSize.y, cellSize, kMaximumCells),
                         this);
    } else {
      width = static_cast<int>(w);
      height = static_cast<int>(h);
    }
  }
  blocked.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
}

engine::Vector3 BotNavigationGrid::CellToWorld(int x, int y) const {
  // The half cell leads to the centre: with 2 m cells, cell 0 lies 1 m from the origin corner.
  return origin + engine::Vector3((static_cast<float>(x) + 0.5f) * cellSize, 0.0f,
                                  (static_cast<float>(y) + 0.5f) * cellSize);
}

void BotNavigationGrid::WorldToCell(const engine::Vector3& world, int& x, int& y) const {
  x = 0;
  y = 0;
  if (!CellSizeUsable()) return;
  auto cell = [this](float along, float from, int count) {
    const double c = std::floor((static_cast<double>(along) - static_cast<double>(from)) / cellSize);
    if (std::isnan(c)) return 0;
    // Points outside land on the nearest edge cell. The clamp has to come before the cast, as a
    // double beyond the range of int has no defined conversion.
    return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(count - 1)));
  };
  x = cell(world.x, origin.x, width);
  y = cell(world.z, origin.z, height);
}

// A cell outside the grid reports false, so a false answer does not mean that the cell exists.
bool BotNavigationGrid::IsBlocked(int x, int y) const { return Inside(x, y) && blocked[Index(x, y)] != 0; }

void BotNavigationGrid::RebuildLocal(const engine::Rect& worldRect) {
  if (!CellSizeUsable()) return;
  auto range = [this](float lo, float hi, float from, int count, int& first, int& last) {
    const double a = std::floor((static_cast<double>(lo) - from) / cellSize);
    // The last cell is inclusive and rounded up: with 1 m cells, an edge at 4.5 m probes up to
    // cell 5, one past the cell that holds it.
    const double b = std::ceil((static_cast<double>(hi) - from) / cellSize);
    const double top = static_cast<double>(count - 1);
    first = std::isnan(a) ? 0 : static_cast<int>(std::clamp(a, 0.0, top));
    last = std::isnan(b) ? 0 : static_cast<int>(std::clamp(b, 0.0, top));
  };
  int x0, x1, y0, y1;
  range(worldRect.xMin(), worldRect.xMin() + worldRect.width, origin.x, width, x0, x1);
  range(worldRect.yMin(), worldRect.yMin() + worldRect.height, origin.z, height, y0, y1);
  for (int x = x0; x <= x1; ++x) {
    for (int y = y0; y <= y1; ++y) {
      const engine::Vector3 probe = CellToWorld(x, y) + engine::Vector3(0.0f, kProbeHeight, 0.0f);
      // Written both ways, so a cell is freed again once its obstacle has gone.
      blocked[Index(x, y)] =
          engine::Physics::CheckSphere(probe, agentRadius, obstacleMask, engine::QueryTriggerInteraction::Ignore) ? 1
                                                                                                                 : 0;
    }
  }
}

bool BotNavigationGrid::TryGetNearestWalkable(const engine::Vector3& world, engine::Vector3& result,
                                              int radiusCells) const {
  // On failure the caller is left with the point it asked about.
  result = world;
  int cx, cy;
  WorldToCell(world, cx, cy);
  // Rings wider than the grid add no cell: stop there.
  const int rings = std::min(radiusCells, std::max(width, height));
  // Each pass scans a full square, inner cells included; those were already found blocked or
  // outside, so a hit lies on the new ring. Within a ring the lowest x, then the lowest y wins:
  // the corner (-1, -1) comes before the side (-1, 0). A negative radius searches nothing.
  for (int i = 0; i <= rings; ++i) {
    for (int dx = -i; dx <= i; ++dx) {
      for (int dy = -i; dy <= i; ++dy) {
        const int x = cx + dx;
        const int y = cy + dy;
        if (Inside(x, y) && !blocked[Index(x, y)]) {
          result = CellToWorld(x, y);
          return true;
        }
      }
    }
  }
  return false;
}

std::vector<engine::Vector3> BotNavigationGrid::GetNeighbors(const engine::Vector3& world) const {
  std::vector<engine::Vector3> out;
  int cx, cy;
  WorldToCell(world, cx, cy);
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      // The cell itself is left out, so the result holds at most eight centres, diagonals
      // included, and at most three in a corner of the grid.
      if (dx == 0 && dy == 0) continue;
      const int x = cx + dx;
      const int y = cy + dy;
      if (Inside(x, y) && !blocked[Index(x, y)]) out.push_back(CellToWorld(x, y));
    }
  }
  return out;
}

}  // namespace Zor::Bots
