#pragma once
// engine::MeshCollider: a triangle mesh in the transform's space. It has no inside: rays and casts hit its surface
// from either side. Triangles are shared: several colliders may hold the same mesh data.
#include <memory>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsMeshData.h"

namespace engine {

class MeshCollider : public Collider {
  ZOR_COMPONENT(MeshCollider)

 public:
  /// The triangles (none by default: an empty mesh collides with nothing).
  const std::shared_ptr<const PhysicsMeshData>& sharedMesh() const { return mesh_; }
  /// Replaces the triangles; takes effect for the next query and step. The data must not change afterwards.
  void SetSharedMesh(std::shared_ptr<const PhysicsMeshData> mesh);

  ZOR_FIELDS(isTrigger_, mesh_)

 protected:
  WorldShape ComputeWorldShape() const override;

 private:
  std::shared_ptr<const PhysicsMeshData> mesh_;
};

}  // namespace engine
