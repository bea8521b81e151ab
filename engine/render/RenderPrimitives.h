#pragma once
// engine::RenderPrimitives: the render side of the engine's built-in shapes: their meshes (one shared mesh per shape
// and application) and the mesh filter and renderer that draw one. Colliders are the physics module's part.
#include <memory>

#include "engine/physics/PrimitiveType.h"

namespace engine {

class GameObject;
class Mesh;
class MeshRenderer;

class RenderPrimitives {
 public:
  /// The shared mesh of a shape ("Cube", "Sphere", "Capsule", "Cylinder", "Plane" or "Quad"): a 1 m cube; a sphere
  /// of 1 m diameter; a capsule and a cylinder of 1 m diameter and 2 m height along Y; a 10 m x 10 m plane in XZ
  /// facing +Y (10 x 10 cells); a 1 m quad in XY facing -Z. All centred on the origin, with normals and UVs.
  static std::shared_ptr<Mesh> GetMesh(PrimitiveType type);
  /// Gives the object the shape's mesh (in its MeshFilter, added when missing) and a MeshRenderer (added when
  /// missing) with the default material when it has none. Returns the renderer (null for a null or destroyed object).
  static MeshRenderer* AddRenderer(GameObject* object, PrimitiveType type);
};

}  // namespace engine
