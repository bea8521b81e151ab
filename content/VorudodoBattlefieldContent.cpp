#include "content/VorudodoBattlefieldContent.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "content/ModelParts.h"
#include "engine/core/Resources.h"
#include "engine/math/Color.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsMeshData.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "presentation/environment/QamProductionVisualController.h"

namespace Zor::Content {

namespace {

using engine::PrimitiveType;
using engine::Vector3;

constexpr float kIslandSize = 180.0f;
/// m from the centre to each building's middle: the nearest wall is 78.9 m out, the farthest 89.0 m.
constexpr float kBuildingRingRadius = 86.0f;

std::shared_ptr<engine::Material> Tint(const char* name, const engine::Color& colour) {
  auto material = std::make_shared<engine::Material>(engine::Shader::Find(engine::Shader::kStandardLit), name);
  material->SetColor(colour);
  return material;
}

// The built-in plane's triangles for the terrain's collider: the render mesh's own vertices and indices.
std::shared_ptr<const engine::PhysicsMeshData> CollisionFor(const engine::Mesh& mesh) {
  auto data = std::make_shared<engine::PhysicsMeshData>();
  data->vertices = mesh.vertices();
  data->indices.assign(mesh.triangles().begin(), mesh.triangles().end());
  return data;
}

// A solid box: renderer and collider of the same size.
engine::GameObject* AddSolid(engine::GameObject* root, const std::string& name, const Vector3& position,
                             const Vector3& size, const std::shared_ptr<engine::Material>& material) {
  engine::GameObject* part = AddPart(root, name.c_str(), PrimitiveType::Cube, position, size);
  part->AddComponent<engine::BoxCollider>();
  part->GetComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
  return part;
}

struct Prop {
  const char* name;
  Vector3 position;
  Vector3 size;
};

constexpr std::array<Prop, 6> kProps = {{
    {"QAM_Barrel_Small_01", {12.0f, 0.6f, 8.0f}, {0.8f, 1.2f, 0.8f}},
    {"QAM_Sandbag_Wall_01", {-14.0f, 0.5f, 10.0f}, {3.0f, 1.0f, 0.8f}},
    {"QAM_Crate_Stack_01", {6.0f, 0.75f, -16.0f}, {1.5f, 1.5f, 1.5f}},
    {"QAM_Fuel_Tank_01", {-20.0f, 1.25f, -12.0f}, {2.5f, 2.5f, 5.0f}},
    {"QAM_Watchtower_01", {40.0f, 6.0f, 40.0f}, {3.0f, 12.0f, 3.0f}},
    {"QAM_Warehouse_01", {-45.0f, 4.0f, 35.0f}, {18.0f, 8.0f, 12.0f}},
}};

}  // namespace

engine::GameObject* BuildVorudodoBattlefield() {
  engine::GameObject* root = engine::GameObject::Create("VorudodoBattlefield");

  // The built-in plane is 10 m across in 10 x 10 cells.
  engine::GameObject* terrain = AddPart(root, "ENV_TERRAIN", PrimitiveType::Plane, Vector3::zero(),
                                        Vector3(kIslandSize / 10.0f, 1.0f, kIslandSize / 10.0f));
  terrain->GetComponent<engine::MeshRenderer>()->SetSharedMaterial(Tint("ENV_TERRAIN_Material", {0.5f, 0.46f, 0.34f, 1.0f}));
  if (const auto mesh = terrain->GetComponent<engine::MeshFilter>()->sharedMesh()) {
    terrain->AddComponent<engine::MeshCollider>()->SetSharedMesh(CollisionFor(*mesh));
  }

  // Twelve buildings along the shore, 86 m out: bots walk straight at their targets, so solid walls in the middle of
  // the island would pin them while the zone closes. Every wall stays outside the spawn resolver's playable disc
  // (78 m, where far spawns are pulled onto its rim): the match places its bots before this island is built, and a
  // bot the walls later enclose is pushed out through the floor.
  const auto walls = Tint("BUILDING_Material", {0.62f, 0.58f, 0.52f, 1.0f});
  for (int i = 0; i < 12; ++i) {
    const float angle = static_cast<float>(i) * 6.28318530718f / 12.0f + 0.26f;
    const float height = 5.0f + static_cast<float>(i % 3) * 2.5f;
    const Vector3 size(8.0f + static_cast<float>(i % 2) * 4.0f, height, 8.0f);
    AddSolid(root, fmt::format("BUILDING_{:02}", i + 1),
             {std::cos(angle) * kBuildingRingRadius, height * 0.5f, std::sin(angle) * kBuildingRingRadius}, size, walls);
  }

  // Set dressing the distance budget culls by its size token; drawn only, nothing to walk into.
  const auto props = Tint("QAM_Props_Material", {0.38f, 0.4f, 0.3f, 1.0f});
  for (const Prop& p : kProps) {
    AddPart(root, p.name, PrimitiveType::Cube, p.position, p.size)->GetComponent<engine::MeshRenderer>()->SetSharedMaterial(props);
  }
  return root;
}

void RegisterVorudodoBattlefieldContent() {
  engine::Resources::RegisterTemplate(std::string(Presentation::QamProductionVisualController::EnvironmentV2Path),
                                      [] { return BuildVorudodoBattlefield(); });
}

}  // namespace Zor::Content
