/*
 * Gives an object the collider that matches a built-in shape. Round and box shapes rely on the
 * defaults of the component they add, while plane and quad get a mesh collider fed with two
 * triangles built here.
 */
#include "engine/physics/PhysicsPrimitives.h"

#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/SphereCollider.h"

namespace engine {

std::shared_ptr<const PhysicsMeshData> PhysicsPrimitives::FlatMesh(PrimitiveType type) {
  auto mesh = std::make_shared<PhysicsMeshData>();
  if (type == PrimitiveType::Plane) {
    mesh->vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
    // Wound so that the face normal (b - a) x (c - a) points up.
    mesh->indices = {0, 2, 1, 0, 3, 2};
  } else if (type == PrimitiveType::Quad) {
    // Same index order as the plane, turned upright: for triangle 0, 2, 1, b - a is (1, 1, 0) and
    // c - a is (1, 0, 0), whose cross product is (0, 0, -1).
    mesh->vertices = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    // Face normal towards -Z.
    mesh->indices = {0, 2, 1, 0, 3, 2};
  } else {
    return nullptr;
  }
  return mesh;
}

Collider* PhysicsPrimitives::AddCollider(GameObject* object, PrimitiveType type) {
  if (!object || object->IsDestroyed()) return nullptr;
  switch (type) {
    case PrimitiveType::Sphere:
      return object->AddComponent<SphereCollider>().get();
    case PrimitiveType::Capsule:
    case PrimitiveType::Cylinder:
      return object->AddComponent<CapsuleCollider>().get();
    case PrimitiveType::Cube:
      return object->AddComponent<BoxCollider>().get();
    case PrimitiveType::Plane:
    case PrimitiveType::Quad: {
      MeshCollider* c = object->AddComponent<MeshCollider>().get();
      // Each call builds its own mesh, so two planes never share one.
      if (c) c->SetSharedMesh(FlatMesh(type));
      return c;
    }
  }
  return nullptr;
}

}  // namespace engine
