#pragma once
// engine::MeshFilter: the mesh a MeshRenderer on the same object draws: shared, or this filter's own copy made on
// first request.
#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshFilter final : public Component {
  ZOR_COMPONENT(MeshFilter)
  ZOR_DISALLOW_MULTIPLE()

 public:
  const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
  void SetSharedMesh(std::shared_ptr<Mesh> mesh) {
    mesh_ = std::move(mesh);
    instanced_ = false;
  }
  /// This filter's own mesh: copied from the shared one on first request (an empty mesh when there is none).
  std::shared_ptr<Mesh> mesh();
  /// Same as SetSharedMesh.
  void SetMesh(std::shared_ptr<Mesh> mesh) { SetSharedMesh(std::move(mesh)); }

  ZOR_FIELDS(mesh_)

 private:
  std::shared_ptr<Mesh> mesh_;
  bool instanced_ = false;
};

}  // namespace engine
