#pragma once
// engine::PrimitiveType: the engine's built-in shapes. The render module builds their meshes; PhysicsPrimitives adds
// their colliders.

namespace engine {

/// A built-in shape, each centred on its object's origin.
enum class PrimitiveType {
  Sphere = 0,    ///< diameter 1 m; a sphere collider of radius 0.5
  Capsule = 1,   ///< radius 0.5 m, height 2 m along Y; a capsule collider of the same size
  Cylinder = 2,  ///< diameter 1 m, height 2 m along Y; a capsule collider of radius 0.5 and height 2
  Cube = 3,      ///< 1 m on each side; a box collider of size 1
  Plane = 4,     ///< 10 m x 10 m in the XZ plane facing +Y; a flat mesh collider
  Quad = 5       ///< 1 m x 1 m in the XY plane facing -Z; a flat mesh collider
};

}  // namespace engine
