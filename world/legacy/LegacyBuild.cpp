/*
 * Creates and dresses the objects of the legacy builders and keeps no state between calls. The
 * geometry helpers parent and place an object first and then let Shape add its renderer and
 * collider. The material helpers try a list of shaders in order and give null when none is found,
 * which Shape accepts by leaving the default material in place. Child is the lookup that lets a
 * builder see that its root already exists.
 */
#include "world/legacy/LegacyBuild.h"

#include "engine/core/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsPrimitives.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderPrimitives.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "engine/text/Text.h"
#include "player/InventoryItem.h"
#include "player/LootPickup.h"

namespace Zor::World {

using engine::GameObject;
using engine::Vector3;
using Inventory::InventoryItemType;

// Looks at direct children only, so a deeper object of the same name is not found. Destroyed
// children are skipped, so a root that was destroyed does not block a new build.
GameObject* LegacyBuild::Child(const GameObject* host, std::string_view name) {
  if (!host || host->IsDestroyed()) return nullptr;
  for (engine::Transform* child : host->transform()->children()) {
    if (!child->gameObject()->IsDestroyed() && child->gameObject()->name() == name) return child->gameObject();
  }
  return nullptr;
}

GameObject* LegacyBuild::Empty(engine::Transform* parent, std::string name, const Vector3& position, float yaw) {
  GameObject* go = GameObject::Create(std::move(name));
  engine::Transform* t = go->transform();
  // The parent comes before the pose: the values set next are local to it. Without a parent they
  // are world values.
  if (parent) t->SetParent(parent, false);
  t->SetLocalPositionAndRotation(position, engine::Quaternion::Euler(0.0f, yaw, 0.0f));
  return go;
}

GameObject* LegacyBuild::Piece(engine::PrimitiveType type, engine::Transform* parent, std::string name,
                               const Vector3& position, const Vector3& scale, const Vector3& euler,
                               std::shared_ptr<engine::Material> material, bool collider) {
  GameObject* go = GameObject::Create(std::move(name));
  engine::Transform* t = go->transform();
  if (parent) t->SetParent(parent, false);
  t->SetLocalPositionAndRotation(position, engine::Quaternion::Euler(euler));
  // Pose and scale are complete before Shape runs, because the collider is added there and must
  // start at its final place and size.
  t->SetLocalScale(scale);
  Shape(go, type, std::move(material), collider);
  return go;
}

GameObject* LegacyBuild::WorldCube(engine::Transform* parent, std::string name, const Vector3& position,
                                   const engine::Quaternion& rotation, const Vector3& scale,
                                   std::shared_ptr<engine::Material> material) {
  GameObject* go = GameObject::Create(std::move(name));
  engine::Transform* t = go->transform();
  if (parent) t->SetParent(parent, false);
  // Set after parenting and in world space, so a moved or turned parent does not shift the cube.
  // The scale below stays local, so a scaled parent still changes its size.
  t->SetPositionAndRotation(position, rotation);
  t->SetLocalScale(scale);
  Shape(go, engine::PrimitiveType::Cube, std::move(material), true);
  return go;
}

void LegacyBuild::Shape(GameObject* go, engine::PrimitiveType type, std::shared_ptr<engine::Material> material,
                        bool collider) {
  // The engine's primitive, put together on an object already in place: its collider enters the physics world
  // where it belongs, and pieces without one never get one.
  engine::MeshRenderer* renderer = engine::RenderPrimitives::AddRenderer(go, type);
  if (renderer && material) renderer->SetSharedMaterial(std::move(material));
  if (collider) engine::PhysicsPrimitives::AddCollider(go, type);
}

void LegacyBuild::ApplyMaterial(GameObject* root, const std::shared_ptr<engine::Material>& material) {
  if (!root || !material) return;
  // All renderers share the one material, so a later change to it shows on the whole tree.
  for (engine::Renderer* renderer : root->GetComponentsInChildren<engine::Renderer>(true)) {
    renderer->SetSharedMaterial(material);
  }
}

std::shared_ptr<engine::Shader> LegacyBuild::FirstShader(std::initializer_list<ShaderSource> sources) {
  return Presentation::EnvironmentLayerTools::FirstShader(sources);
}

std::shared_ptr<engine::Material> LegacyBuild::NewMaterial(const std::shared_ptr<engine::Shader>& shader,
                                                           const engine::Color& color) {
  // A null result travels on to the pieces, which then keep the engine's default material.
  if (!shader) return nullptr;
  auto material = std::make_shared<engine::Material>(shader);
  material->SetColor(color);
  return material;
}

std::shared_ptr<engine::Material> LegacyBuild::PlainMaterial(const engine::Color& color) {
  return NewMaterial(FirstShader({ShaderSource::Named(engine::Shader::kStandardLit),
                                  ShaderSource::Named(engine::Shader::kSpriteDefault)}),
                     color);
}

std::shared_ptr<engine::Material> LegacyBuild::MobileSafeMaterial(const engine::Color& color) {
  // The order is the preference: the resource path is tried before the shader name, and the two
  // general shaders are used only when both fail.
  return NewMaterial(
      FirstShader({ShaderSource::Resource(kMobileSafeShaderPath), ShaderSource::Named(kMobileSafeShaderName),
                   ShaderSource::Named(engine::Shader::kStandardLit),
                   ShaderSource::Named(engine::Shader::kSpriteDefault)}),
      color);
}

std::shared_ptr<engine::Texture2D> LegacyBuild::LoadTexture(std::string_view path) {
  return Presentation::EnvironmentLayerTools::LoadTexture(path);
}

// The object's name serves as item id and as loot id, so it must have its final name before this
// call. Does nothing for a null object.
void LegacyBuild::MakeLoot(GameObject* object, InventoryItemType type, int ammo, float armor) {
  if (!object) return;
  auto item = std::make_shared<Inventory::InventoryItem>();
  item->itemId = object->name();
  item->type = type;
  item->displayName = type == InventoryItemType::Medkit  ? "Medkit"
                      : type == InventoryItemType::Armor ? "Armor"
                                                         : "Ammo";
  // Only the amount that fits the type is kept. A medical kit gets 0 for both, whatever the caller
  // passes.
  item->ammoAmount = type == InventoryItemType::Ammo ? ammo : 0;
  item->armorAmount = type == InventoryItemType::Armor ? armor : 0.0f;
  engine::Ref<Inventory::LootPickup> pickup = object->AddComponent<Inventory::LootPickup>();
  if (pickup) pickup->Configure(std::move(item), object->name(), true);
}

// With a cycle of 4, indices 0 to 3 give medical kit, armour, ammunition, ammunition, and index 5
// gives armour again. A cycle of 2 never reaches ammunition for indices from 0 up, and a cycle of
// 0 or less always gives a medical kit.
InventoryItemType LegacyBuild::CycleType(int i, int cycle) {
  const int r = cycle > 0 ? i % cycle : 0;
  if (r == 0) return InventoryItemType::Medkit;
  if (r == 1) return InventoryItemType::Armor;
  return InventoryItemType::Ammo;
}

}  // namespace Zor::World
