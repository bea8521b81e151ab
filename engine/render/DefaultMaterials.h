#pragma once
// engine::DefaultMaterials: the materials renderers start with, one of each per application: a standard lit one
// for meshes and primitives, and ones for sprites, particles and lines.
#include <memory>

namespace engine {

class Material;

class DefaultMaterials {
 public:
  /// "Default Material" on the standard lit shader.
  static std::shared_ptr<Material> standard();
  /// "Default Sprite Material" on the default sprite shader.
  static std::shared_ptr<Material> sprite();
  /// "Default Particle Material" on the unlit particle shader.
  static std::shared_ptr<Material> particle();
  /// "Default Line Material" on the default sprite shader.
  static std::shared_ptr<Material> line();
};

}  // namespace engine
