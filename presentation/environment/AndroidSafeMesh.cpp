/*
 * Generates three unit meshes in code and puts them on objects made of a mesh filter and a
 * renderer. A builder fills parallel lists of positions, normals and texture coordinates plus an
 * index list, and Finish turns them into a mesh. Cached keeps the results in a per-application
 * service, so a getter runs its builder again just when its slot is empty or its mesh was
 * destroyed. The public creation functions fetch their mesh through those getters and pass it to
 * Create, which is why objects of one kind share a mesh.
 */
#include "presentation/environment/AndroidSafeMesh.h"

#include <array>
#include <cmath>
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
  std::shared_ptr<engine::Mesh> sphere;
  std::shared_ptr<engine::Mesh> cylinder;
};

constexpr float kPi = 3.14159265358979323846f;

// The three vertex lists run in parallel, one entry per vertex, so they must have equal lengths,
// and the indices must stay below that length.
std::shared_ptr<engine::Mesh> Finish(std::string name, std::vector<Vector3> vertices, std::vector<Vector3> normals,
                                     std::vector<Vector2> uvs, std::vector<int> triangles) {
  auto mesh = std::make_shared<engine::Mesh>(std::move(name));
  mesh->SetVertices(std::move(vertices));
  mesh->SetTriangles(std::move(triangles));
  mesh->SetNormals(std::move(normals));
  mesh->SetUV(std::move(uvs));
  // The bounds come from the vertices, so this has to follow SetVertices.
  mesh->RecalculateBounds();
  mesh->SetHideFlags(engine::HideFlags::DontSave);
  return mesh;
}

// Each face's triangles wind clockwise seen from outside (the engine's front faces), so that they agree with the
// face's normal.
struct Face {
  std::array<Vector3, 4> corners;  // signs of (x, y, z), each meaning -0.5 or +0.5
  Vector3 normal;
  std::array<int, 6> triangles;  // indices within the face
};

// Gives each face four vertices of its own instead of sharing the eight corners, because a corner
// needs a different normal on each of the three faces that meet there. Six faces make 24 vertices
// and 36 indices.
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
    // Read before the face's corners are added. The third face starts at base 8, so its local
    // indices 0, 2, 1 become 8, 10, 9.
    const int base = static_cast<int>(vertices.size());
    for (int k = 0; k < 4; ++k) {
      vertices.push_back(face.corners[static_cast<std::size_t>(k)] * 0.5f);
      normals.push_back(face.normal);
      uvs.push_back(uv[static_cast<std::size_t>(k)]);
    }
    for (int index : face.triangles) triangles.push_back(base + index);
  }
  return Finish("ZOR_RuntimeCube_NoCollider", std::move(vertices), std::move(normals), std::move(uvs),
                std::move(triangles));
}

// 11 rings of 17 columns from the top pole down; column 16 repeats column 0 as the texture seam.
std::shared_ptr<engine::Mesh> BuildSphere() {
  // The stride counts the seam column, so ring r, column c is vertex r * 17 + c.
  constexpr int kRings = 10, kColumns = 16, kStride = kColumns + 1;
  std::vector<Vector3> vertices;
  std::vector<Vector3> normals;
  std::vector<Vector2> uvs;
  std::vector<int> triangles;
  // 11 rings of 17 vertices make 187, and 10 bands of 16 quads with 6 indices each make 960. These
  // figures have to follow the ring and column counts.
  vertices.reserve(187);
  normals.reserve(187);
  uvs.reserve(187);
  triangles.reserve(960);
  for (int r = 0; r <= kRings; ++r) {
    const float t = static_cast<float>(r) / kRings;
    const float polar = kPi * t;
    for (int c = 0; c <= kColumns; ++c) {
      const float u = static_cast<float>(c) / kColumns;
      const float azimuth = 2.0f * kPi * u;
      // The poles sit exactly on the axis, whatever sin(pi) rounds to.
      const float ring = (r == 0 || r == kRings) ? 0.0f : 0.5f * std::sin(polar);
      const float y = r == 0 ? 0.5f : r == kRings ? -0.5f : 0.5f * std::cos(polar);
      const Vector3 p(ring * std::sin(azimuth), y, ring * std::cos(azimuth));
      vertices.push_back(p);
      const float length = p.magnitude();
      // The sphere is centred on the origin with radius 0.5, so the scaled position is itself the
      // outward unit normal, straight up or down at the poles.
      normals.push_back(length > 1e-5f ? p / length : Vector3::zero());
      // The texture's v runs against the ring number: ring 2 of 10 has t = 0.2 and so v = 0.8.
      uvs.emplace_back(u, 1.0f - t);
    }
  }
  for (int r = 0; r < kRings; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      const int k = r * kStride + c;
      // Splits the quad between two rings into two triangles: for k = 0 they are 0, 17, 1 and 1,
      // 17, 18. Ring 0 lies on a single point, so the first of these has no area, and so has the
      // second triangle of a quad in the last band.
      triangles.insert(triangles.end(), {k, k + kStride, k + 1, k + 1, k + kStride, k + kStride + 1});
    }
  }
  return Finish("ZOR_RuntimeSphere_NoCollider", std::move(vertices), std::move(normals), std::move(uvs),
                std::move(triangles));
}

// The side as 17 column pairs (a seam copy), the two cap centres, then 16 rim pairs with cap normals.
std::shared_ptr<engine::Mesh> BuildCylinder() {
  constexpr int kColumns = 16;
  std::vector<Vector3> vertices;
  std::vector<Vector3> normals;
  std::vector<Vector2> uvs;
  std::vector<int> triangles;
  vertices.reserve(66);
  normals.reserve(66);
  uvs.reserve(66);
  triangles.reserve(192);
  const auto angle = [](int c) { return 2.0f * kPi * static_cast<float>(c) / kColumns; };
  for (int c = 0; c <= kColumns; ++c) {
    const float s = std::sin(angle(c)), co = std::cos(angle(c));
    const float u = static_cast<float>(c) / kColumns;
    // Each column adds its bottom vertex, then its top one, so column c owns vertices 2c and 2c +
    // 1. The side triangles rely on this order.
    vertices.emplace_back(0.5f * s, -0.5f, 0.5f * co);
    uvs.emplace_back(u, 0.0f);
    vertices.emplace_back(0.5f * s, 0.5f, 0.5f * co);
    uvs.emplace_back(u, 1.0f);
    // The side normals have no y part, and neighbouring quads share them, so the side shades as a
    // round surface.
    normals.emplace_back(s, 0.0f, co);
    normals.emplace_back(s, 0.0f, co);
  }
  for (int c = 0; c < kColumns; ++c) {
    const int i = 2 * c;
    // Column 0 gives 0, 2, 1 and 2, 3, 1. Column 15 ends on the seam pair 32 and 33, so no wrap to
    // column 0 is needed.
    triangles.insert(triangles.end(), {i, i + 2, i + 1, i + 2, i + 3, i + 1});
  }
  // These offsets follow from the order of insertion: 17 side pairs fill 0 to 33, then come the
  // two centres, then the rim pairs. They must change along with kColumns.
  constexpr int kBottom = 34, kTop = 35, kRim = 36;
  vertices.emplace_back(0.0f, -0.5f, 0.0f);
  normals.push_back(Vector3::down());
  uvs.emplace_back(0.5f, 0.5f);
  vertices.emplace_back(0.0f, 0.5f, 0.0f);
  normals.push_back(Vector3::up());
  uvs.emplace_back(0.5f, 0.5f);
  // The rim positions are added again because the caps need vertical normals, which keeps the edge
  // between side and cap sharp.
  for (int c = 0; c < kColumns; ++c) {
    const float s = std::sin(angle(c)), co = std::cos(angle(c));
    const Vector2 uv(0.5f * s + 0.5f, 0.5f * co + 0.5f);
    vertices.emplace_back(0.5f * s, -0.5f, 0.5f * co);
    normals.push_back(Vector3::down());
    uvs.push_back(uv);
    vertices.emplace_back(0.5f * s, 0.5f, 0.5f * co);
    normals.push_back(Vector3::up());
    uvs.push_back(uv);
  }
  for (int c = 0; c < kColumns; ++c) {
    // The caps have no seam copy, so the last column wraps round: c = 15 gives n = 0.
    const int n = (c + 1) % kColumns;
    // The two caps go round in opposite directions, since they are seen from opposite sides. Using
    // one order for both would turn one of them inwards.
    triangles.insert(triangles.end(), {kBottom, kRim + 2 * n, kRim + 2 * c});
    triangles.insert(triangles.end(), {kTop, kRim + 1 + 2 * c, kRim + 1 + 2 * n});
  }
  return Finish("ZOR_RuntimeCylinder_NoCollider", std::move(vertices), std::move(normals), std::move(uvs),
                std::move(triangles));
}

// The cached mesh of `slot`, built by `build` when missing or destroyed (an uncached one without an application).
std::shared_ptr<engine::Mesh> Cached(std::shared_ptr<engine::Mesh> SafeMeshCache::*slot,
                                     std::shared_ptr<engine::Mesh> (*build)()) {
  engine::Application* app = engine::Application::Current();
  // With no application there is nowhere to keep the mesh, so each such call builds a separate
  // one.
  if (!app) return build();
  std::shared_ptr<engine::Mesh>& mesh = app->Service<SafeMeshCache>().*slot;
  // Destroying a mesh leaves the slot's pointer set, so a null check alone would hand out a
  // destroyed mesh. The reference writes the new mesh back into the slot.
  if (!mesh || mesh->IsDestroyed()) mesh = build();
  return mesh;
}

}  // namespace

std::shared_ptr<engine::Mesh> AndroidSafeMesh::CubeMesh() { return Cached(&SafeMeshCache::cube, &BuildCube); }

std::shared_ptr<engine::Mesh> AndroidSafeMesh::SphereMesh() { return Cached(&SafeMeshCache::sphere, &BuildSphere); }

std::shared_ptr<engine::Mesh> AndroidSafeMesh::CylinderMesh() {
  return Cached(&SafeMeshCache::cylinder, &BuildCylinder);
}

engine::GameObject* AndroidSafeMesh::CreateBox(std::string name, engine::Transform* parent) {
  return Create(std::move(name), CubeMesh(), parent);
}

engine::GameObject* AndroidSafeMesh::CreateSphere(std::string name, engine::Transform* parent) {
  return Create(std::move(name), SphereMesh(), parent);
}

engine::GameObject* AndroidSafeMesh::CreateCylinder(std::string name, engine::Transform* parent) {
  return Create(std::move(name), CylinderMesh(), parent);
}

engine::GameObject* AndroidSafeMesh::Create(std::string name, std::shared_ptr<engine::Mesh> mesh,
                                            engine::Transform* parent) {
  engine::GameObject* go = engine::GameObject::Create(std::move(name));
  // Passing false keeps the new object's local placement, so it moves to the parent's origin
  // instead of staying at the world origin.
  if (parent) go->transform()->SetParent(parent, false);
  go->AddComponent<engine::MeshFilter>()->SetSharedMesh(std::move(mesh));
  go->AddComponent<engine::MeshRenderer>();
  return go;
}

}  // namespace Zor::Core
