#pragma once
// AndroidSafeMesh: render-only objects (a mesh and a renderer, never a collider) on a shared unit mesh built in code
// once per application and never saved with a scene: a unit cube, sphere and cylinder, each fitting the unit cube
// centred on the origin. All objects of one kind share the one mesh; callers must not modify it.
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
  /// The cached sphere "ZOR_RuntimeSphere_NoCollider" of diameter 1 (11 rings of 17 vertices, 960 indices).
  static std::shared_ptr<engine::Mesh> SphereMesh();
  /// The cached cylinder "ZOR_RuntimeCylinder_NoCollider" of diameter 1 and height 1 (68 vertices, 192 indices).
  static std::shared_ptr<engine::Mesh> CylinderMesh();
  /// A new object named `name` with a mesh filter holding the cube and a mesh renderer without material and without
  /// collider; under `parent` (keeping local placement: it sits at the parent's origin) when one is given.
  static engine::GameObject* CreateBox(std::string name, engine::Transform* parent = nullptr);
  /// As CreateBox, on the sphere.
  static engine::GameObject* CreateSphere(std::string name, engine::Transform* parent = nullptr);
  /// As CreateBox, on the cylinder.
  static engine::GameObject* CreateCylinder(std::string name, engine::Transform* parent = nullptr);

  AndroidSafeMesh() = delete;

 private:
  static engine::GameObject* Create(std::string name, std::shared_ptr<engine::Mesh> mesh, engine::Transform* parent);
};

}  // namespace Zor::Core
