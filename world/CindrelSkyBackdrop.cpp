/*
 * Builds an open vertical cylinder mesh, textures it with a panorama and keeps it around the main
 * camera. Creation looks up the camera and builds the cylinder as a child object; after that, the
 * late update only moves it. The two steps share the camera and cylinder references, and either
 * may be null: a missing camera is looked up again each frame, while a failed build is not
 * retried.
 */
#include "world/CindrelSkyBackdrop.h"

#include <cmath>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/HideFlags.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace Zor::World {

using engine::Vector3;

namespace {

engine::Transform* MainCameraTransform() {
  engine::Camera* camera = engine::Camera::main();
  return camera ? camera->transform() : nullptr;
}

}  // namespace

std::shared_ptr<engine::Mesh> CindrelSkyBackdrop::BuildCylinder(float radius, float bottom, float top, int segments) {
  const int n = std::max(1, segments);
  std::vector<Vector3> vertices;
  std::vector<engine::Vector2> uv;
  vertices.reserve(static_cast<std::size_t>(2 * (n + 1)));
  uv.reserve(vertices.capacity());
  // The loop runs to n inclusive, so the last pair sits where the first does but has u = 1 instead
  // of 0; sharing one pair would squeeze the whole texture backwards into the last segment.
  for (int i = 0; i <= n; ++i) {
    const float u = static_cast<float>(i) / static_cast<float>(n);
    const float angle = u * 360.0f * engine::Mathf::Deg2Rad;
    const float x = engine::Mathf::Sin(angle) * radius;
    const float z = engine::Mathf::Cos(angle) * radius;
    vertices.emplace_back(x, bottom, z);
    uv.emplace_back(u, 0.0f);
    vertices.emplace_back(x, top, z);
    uv.emplace_back(u, 1.0f);
  }
  std::vector<int> triangles;
  triangles.reserve(static_cast<std::size_t>(6 * n));
  for (int i = 0; i < n; ++i) {
    // Even indices are bottom vertices and odd ones top, so `a` is the top of column i. For i = 0,
    // a = 1 gives triangles 0, 1, 2 and 2, 1, 3, both wound the same way.
    const int a = 2 * i + 1;
    triangles.insert(triangles.end(), {a - 1, a, a + 1, a + 1, a, a + 2});
  }
  auto mesh = std::make_shared<engine::Mesh>("QAM_CindrelSkyCylinder");
  mesh->SetHideFlags(engine::HideFlags::DontSave);
  mesh->SetVertices(std::move(vertices));
  mesh->SetUV(std::move(uv));
  mesh->SetTriangles(std::move(triangles));
  mesh->RecalculateNormals();
  mesh->RecalculateBounds();
  return mesh;
}

void CindrelSkyBackdrop::Awake() {
  cameraTransform = MainCameraTransform();
  Build();
}

void CindrelSkyBackdrop::Build() {
  // A child with this name ends the build before any asset is loaded and leaves `cylinder` as it
  // was.
  if (transform()->Find(CylinderName)) return;
  auto panorama = engine::Resources::Load<engine::Texture>(PanoramaPath);
  auto shader = engine::Shader::Load(ShaderPath);
  if (!panorama || !shader) {
    engine::Log::Error("QAM Match: checked-in Cindrel sky panorama or backdrop shader is missing.", this);
    return;
  }
  engine::GameObject* go = engine::GameObject::Create(std::string(CylinderName), transform());
  go->transform()->SetLocalPosition(Vector3::zero());
  go->AddComponent<engine::MeshFilter>()->SetSharedMesh(BuildCylinder(390.0f, -55.0f, 430.0f, 64));
  auto material = std::make_shared<engine::Material>(shader, "QAM_CindrelSky");
  material->SetHideFlags(engine::HideFlags::DontSave);
  material->SetMainTexture(panorama);
  go->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
  cylinder = go->transform();
}

void CindrelSkyBackdrop::LateUpdate() {
  if (!cameraTransform) cameraTransform = MainCameraTransform();
  engine::Transform* camera = cameraTransform.get();
  engine::Transform* sky = cylinder.get();
  if (!camera || !sky) return;
  const Vector3 p = camera->position();
  // Height is fixed at world 0, so the mesh's own bottom and top stay its world heights however
  // high the camera climbs.
  sky->SetPosition(Vector3(p.x, 0.0f, p.z));
}

}  // namespace Zor::World
