#pragma once
// BuildingPieceType: what a snap-grid building piece is.
#include <cstdint>

namespace Zor::World {

enum class BuildingPieceType : std::int32_t {
  Wall = 0,        ///< a plain wall
  WallWindow = 1,  ///< a wall with a window
  WallDoor = 2,    ///< a wall with a door
  Corner = 3,      ///< a corner piece
  Floor = 4,       ///< a floor slab
  Roof = 5,        ///< a roof piece
  Stair = 6,       ///< a stair
  Balcony = 7,     ///< a balcony
  Prop = 8,        ///< a prop
};

}  // namespace Zor::World
