/*
 * Holds shared triangles and hands them out with the transform's current pose and scale; vertices
 * stay in local space, so moving needs no rebuild.
 */
#include "engine/physics/MeshCollider.h"

#include "engine/core/Transform.h"

namespace engine {

void MeshCollider::SetSharedMesh(std::shared_ptr<const PhysicsMeshData> mesh) {
  mesh_ = std::move(mesh);
  GeometryChanged();
}

Collider::WorldShape MeshCollider::ComputeWorldShape() const {
  const Transform* t = transform();
  WorldShape s;
  s.kind = Kind::Mesh;
  s.position = t->position();
  s.rotation = t->rotation();
  s.scale = t->lossyScale();
  s.mesh = mesh_;
  return s;
}

}  // namespace engine
