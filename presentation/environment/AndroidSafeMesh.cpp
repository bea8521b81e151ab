#include "presentation/environment/AndroidSafeMesh.h"

#include <array>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/HideFlags.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

namespace Zor::Core {

namespace {

using engine::Vector2;
using engine::Vector3;

// The meshes of one application.
struct SafeMeshCache {
  std::shared_ptr<engine::Mesh> cube;
};

// Each face's triangles wind clockwise seen from outside (the engine's front faces), so that they agree with the
// face's normal.
struct Face {
  std::array<Vector3, 4> corners;  // signs of (x, y, z), each meaning -0.5 or +0.5
  Vector3 normal;
  std::array<int, 6> triangles;  // indices within the face
};

std::shared_ptr<engine::Mesh> BuildCube() {
  const std::array<Face, 6> faces = {{
      {{{{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}}}, {0, 0, -1}, {0, 2, 1, 0, 3, 2}},  // back
      {{{{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}}, {0, 0, 1}, {0, 1, 2, 0, 2, 3}},       // front
      {{{{-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}}}, {-1, 0, 0}, {0, 2, 1, 0, 3, 2}},  // left
      {{{{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}}}, {1, 0, 0}, {0, 1, 2, 0, 2, 3}},       // right
      {{{{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}}, {0, 1, 0}, {0, 2, 1, 0, 3, 2}},       // top
      {{{{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}}, {0, -1, 0}, {0, 1, 2, 0, 2, 3}},  // bottom
  }};
  const std::array<Vector2, 4> uv = {Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)};
  std::vector<Vector3> vertices;
  std::vector<Vector3> normals;
  std::vector<Vector2> uvs;
  std::vector<int> triangles;
  for (const Face& face : faces) {
    const int base = static_cast<int>(vertices.size());
    for (int k = 0; k < 4; ++k) {
      vertices.push_back(face.corners[static_cast<std::size_t>(k)] * 0.5f);
      normals.push_back(face.normal);
      uvs.push_back(uv[static_cast<std::size_t>(k)]);
    }
    for (int index : face.triangles) triangles.push_back(base + index);
  }
  auto mesh = std::make_shared<engine::Mesh>("ZOR_RuntimeCube_NoCollider");
  mesh->SetVertices(std::move(vertices));
  mesh->SetTriangles(std::move(triangles));
  mesh->SetNormals(std::move(normals));
  mesh->SetUV(std::move(uvs));
  mesh->RecalculateBounds();
  mesh->SetHideFlags(engine::HideFlags::DontSave);
  return mesh;
}

}  // namespace

std::shared_ptr<engine::Mesh> AndroidSafeMesh::CubeMesh() {
  engine::Application* app = engine::Application::Current();
  if (!app) return BuildCube();
  SafeMeshCache& cache = app->Service<SafeMeshCache>();
  if (!cache.cube || cache.cube->IsDestroyed()) cache.cube = BuildCube();
  return cache.cube;
}

engine::GameObject* AndroidSafeMesh::CreateBox(std::string name, engine::Transform* parent) {
  return Create(std::move(name), CubeMesh(), parent);
}

engine::GameObject* AndroidSafeMesh::Create(std::string name, std::shared_ptr<engine::Mesh> mesh,
                                            engine::Transform* parent) {
  engine::GameObject* go = engine::GameObject::Create(std::move(name));
  if (parent) go->transform()->SetParent(parent, false);
  go->AddComponent<engine::MeshFilter>()->SetSharedMesh(std::move(mesh));
  go->AddComponent<engine::MeshRenderer>();
  return go;
}

}  // namespace Zor::Core
