#pragma once
// engine::CollisionFlags: which parts of a CharacterController touched something during its last Move.

namespace engine {

enum class CollisionFlags : int {
  None = 0,   ///< moved freely
  Sides = 1,  ///< the side of the capsule touched a wall, or a slope steeper than the slope limit
  Above = 2,  ///< the top touched a ceiling while moving up
  Below = 4   ///< the bottom touched the ground
};

constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr CollisionFlags& operator|=(CollisionFlags& a, CollisionFlags b) { return a = a | b; }
/// True when `flags` has any of the bits of `test`.
constexpr bool HasFlag(CollisionFlags flags, CollisionFlags test) { return (flags & test) != CollisionFlags::None; }

}  // namespace engine
