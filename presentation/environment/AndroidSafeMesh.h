#pragma once
// AndroidSafeMesh: render-only objects (a mesh and a renderer, never a collider) on a shared unit mesh built in code
// once per application and never saved with a scene. So far only the unit cube; the sphere and cylinder come with
// the procedural meshes.
#include <memory>
#include <string>

namespace engine {
class GameObject;
class Mesh;
class Transform;
}  // namespace engine

namespace Zor::Core {

class AndroidSafeMesh {
 public:
  /// The cached unit cube "ZOR_RuntimeCube_NoCollider" (24 vertices, 36 indices, flat face normals, 0-1 texture
  /// coordinates on each face), built first when missing or destroyed.
  static std::shared_ptr<engine::Mesh> CubeMesh();
  /// A new object named `name` with a mesh filter holding the cube and a mesh renderer without material and without
  /// collider; under `parent` (keeping local placement: it sits at the parent's origin) when one is given.
  static engine::GameObject* CreateBox(std::string name, engine::Transform* parent = nullptr);

  AndroidSafeMesh() = delete;

 private:
  static engine::GameObject* Create(std::string name, std::shared_ptr<engine::Mesh> mesh, engine::Transform* parent);
};

}  // namespace Zor::Core
