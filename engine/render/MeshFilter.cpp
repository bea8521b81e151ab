/*
 * Hands out a private mesh copy on first request, then returns that same copy until SetSharedMesh
 * resets it.
 */
#include "engine/render/MeshFilter.h"

namespace engine {

std::shared_ptr<Mesh> MeshFilter::mesh() {
  if (instanced_ && mesh_) return mesh_;
  mesh_ = mesh_ ? Mesh::CopyOf(*mesh_) : std::make_shared<Mesh>();
  if (!mesh_->name().empty()) mesh_->SetName(mesh_->name() + " Instance");
  instanced_ = true;
  return mesh_;
}

}  // namespace engine
