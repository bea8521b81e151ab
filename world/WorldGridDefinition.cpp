/*
 * Converts between world positions and the cells of a square grid on the x and z axes.
 */
#include "world/WorldGridDefinition.h"

#include "engine/math/Mathf.h"

namespace Zor::World {

GridCell WorldGridDefinition::WorldToCell(const engine::Vector3& world) const {
  // Floor, not truncation, keeps cells equally wide across the origin: with size 256, x = -1 gives
  // cell -1, not 0.
  return {engine::Mathf::FloorToInt(world.x / cellSize), engine::Mathf::FloorToInt(world.z / cellSize)};
}

engine::Vector3 WorldGridDefinition::CellCenter(const GridCell& cell) const {
  return {(static_cast<float>(cell.i) + 0.5f) * cellSize, 0.0f, (static_cast<float>(cell.j) + 0.5f) * cellSize};
}

}  // namespace Zor::World
