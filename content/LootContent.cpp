/*
 * Builds loot crates and a parachute from primitives and registers them, with two shaders, under
 * fixed paths. The three crates share one builder and differ in name, size and collider. The
 * models are registered as functions that build an object, the shaders as finished objects.
 */
#include "content/LootContent.h"

#include <memory>
#include <string>

#include "content/ModelParts.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PrimitiveType.h"
#include "engine/render/Shader.h"

namespace Zor::Content {

namespace {

/// A wooden crate standing on its origin: body and lid.
engine::GameObject* BuildCrate(const char* name, const engine::Vector3& size, bool withCollider) {
  engine::GameObject* root = engine::GameObject::Create(name);
  // Body and lid meet without a gap: for a height of 0.9 the body fills 0 to 0.81 and the lid 0.81
  // to 0.9.
  AddPart(root, "Body", engine::PrimitiveType::Cube, {0.0f, size.y * 0.45f, 0.0f}, {size.x, size.y * 0.9f, size.z});
  AddPart(root, "Lid", engine::PrimitiveType::Cube, {0.0f, size.y * 0.95f, 0.0f},
          {size.x * 1.02f, size.y * 0.1f, size.z * 1.02f});
  if (withCollider) {
    auto box = root->AddComponent<engine::BoxCollider>();
    box->SetCenter({0.0f, size.y * 0.5f, 0.0f});
    // The box takes the nominal size, so the lid's overhang, one percent of the width on each
    // side, lies outside it.
    box->SetSize(size);
  }
  return root;
}

engine::GameObject* BuildParachute() {
  engine::GameObject* root = engine::GameObject::Create("qam_parachute");
  AddPart(root, "Canopy", engine::PrimitiveType::Sphere, {0.0f, 1.2f, 0.0f}, {4.6f, 1.1f, 4.6f});
  // Sides 0 to 3 give the sign pairs (+,+), (-,+), (+,-) and (-,-) for x and z. The four children
  // share one name, so a search by name cannot tell them apart.
  for (int side = 0; side < 4; ++side) {
    const float x = side % 2 == 0 ? 1.6f : -1.6f;
    const float z = side < 2 ? 1.6f : -1.6f;
    AddPart(root, "Line", engine::PrimitiveType::Cylinder, {x * 0.5f, -0.6f, z * 0.5f}, {0.03f, 1.6f, 0.03f});
  }
  return root;
}

}  // namespace

void RegisterLootContent() {
  engine::Resources::RegisterTemplate(std::string(kWorldLootCratePath), [] {
    return BuildCrate("wooden_military_crate_1k", {1.4f, 0.9f, 1.0f}, true);
  });
  engine::Resources::RegisterTemplate(std::string(kAirdropCratePath), [] {
    return BuildCrate("wooden_military_crate_mobile", {1.8f, 0.95f, 1.25f}, false);
  });
  engine::Resources::RegisterTemplate(std::string(kAirdropParachutePath), [] { return BuildParachute(); });
  engine::Resources::RegisterTemplate(std::string(kDeathCratePath), [] {
    return BuildCrate("qam_loot_crate_mk1", {1.1f, 0.75f, 0.8f}, false);
  });

  auto mobileSafe = MakeShader("Zor/MobileSafeLit", 2000);
  // The same object goes in under its shader name and under its path, so both lookups yield one
  // shader.
  engine::Shader::Register(mobileSafe);
  engine::Resources::RegisterAsset(std::string(kMobileSafeShaderPath), mobileSafe);
  auto softSmoke = MakeShader("Zor/QamSoftSmoke", 3000);
  engine::Shader::Register(softSmoke);
  engine::Resources::RegisterAsset(std::string(kSoftSmokeShaderPath), softSmoke);
}

}  // namespace Zor::Content
