#pragma once
// Zor::Presentation::Testing: stand-ins for the models the procedural environment layers load, for tests and
// benchmarks (the game's content registers none of them): boxes with a renderer and a collider, the quiver tree with
// a "Leaf" crown, and the factory wall modules lying flat (width along x, 0.14 m thick along y, height along z).
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/physics/PhysicsPrimitives.h"
#include "engine/physics/PrimitiveType.h"
#include "engine/render/RenderPrimitives.h"
#include "presentation/environment/QamBattlefieldAtmosphereRuntime.h"
#include "presentation/environment/QamExternal3DWorldRuntime.h"

namespace Zor::Presentation::Testing {

/// A model `name` of one part: a primitive of `size` standing on the model's origin, with its collider.
inline engine::GameObject* StandingModel(const std::string& name, const engine::Vector3& size,
                                         engine::PrimitiveType type = engine::PrimitiveType::Cube) {
  engine::GameObject* root = engine::GameObject::Create(name);
  engine::GameObject* part = engine::GameObject::Create("Body", root->transform());
  part->transform()->SetLocalPosition({0, size.y * 0.5f, 0});
  part->transform()->SetLocalScale(type == engine::PrimitiveType::Cylinder ? engine::Vector3(size.x, size.y / 2, size.z)
                                                                           : size);
  engine::RenderPrimitives::AddRenderer(part, type);
  engine::PhysicsPrimitives::AddCollider(part, type);
  return root;
}

inline void RegisterModel(std::string_view path, const engine::Vector3& size,
                          engine::PrimitiveType type = engine::PrimitiveType::Cube) {
  const std::string name(path.substr(path.find_last_of('/') + 1));
  engine::Resources::RegisterTemplate(std::string(path),
                                      [name, size, type] { return StandingModel(name, size, type); });
}

/// Registers the imported-model layer's models; `withWalls` false leaves the factory wall modules out.
inline void RegisterExternalModels(bool withWalls = true) {
  using R = QamExternal3DWorldRuntime;
  RegisterModel(R::BoulderPath, {2.0f, 1.4f, 1.8f}, engine::PrimitiveType::Sphere);
  RegisterModel(R::BarrierPath, {2.4f, 1.1f, 0.6f});
  RegisterModel(R::CratePath, {1.2f, 1.0f, 1.0f});
  RegisterModel(R::BarrelPath, {0.6f, 0.9f, 0.6f}, engine::PrimitiveType::Cylinder);
  RegisterModel(R::DeadTreePath, {0.8f, 5.0f, 0.8f}, engine::PrimitiveType::Cylinder);
  RegisterModel(R::WaterTowerPath, {4.0f, 12.0f, 4.0f}, engine::PrimitiveType::Cylinder);
  engine::Resources::RegisterTemplate(std::string(R::QuiverTreePath), [] {
    engine::GameObject* root = StandingModel("quiver_tree_01_1k", {0.7f, 4.0f, 0.7f}, engine::PrimitiveType::Cylinder);
    engine::GameObject* crown = engine::GameObject::Create("Leaf", root->transform());
    crown->transform()->SetLocalPosition({0, 4.5f, 0});
    crown->transform()->SetLocalScale({3.0f, 2.0f, 3.0f});
    engine::RenderPrimitives::AddRenderer(crown, engine::PrimitiveType::Sphere);
    return root;
  });
  if (!withWalls) return;
  for (std::string_view path : {R::FactoryWindowWallPath, R::FactoryDoorWallPath}) {
    const std::string name(path.substr(path.find_last_of('/') + 1));
    engine::Resources::RegisterTemplate(std::string(path), [name] {
      engine::GameObject* root = engine::GameObject::Create(name);
      engine::GameObject* slab = engine::GameObject::Create("Slab", root->transform());
      slab->transform()->SetLocalScale({4.0f, 0.14f, 3.0f});
      engine::RenderPrimitives::AddRenderer(slab, engine::PrimitiveType::Cube);
      engine::PhysicsPrimitives::AddCollider(slab, engine::PrimitiveType::Cube);
      return root;
    });
  }
}

/// Registers the atmosphere layer's models (those it shares with the imported-model layer included).
inline void RegisterAtmosphereModels() {
  using A = QamBattlefieldAtmosphereRuntime;
  RegisterExternalModels(false);
  RegisterModel(A::StumpPath, {0.9f, 0.7f, 0.9f}, engine::PrimitiveType::Cylinder);
  RegisterModel(A::Shrub03Path, {1.2f, 0.8f, 1.2f}, engine::PrimitiveType::Sphere);
  RegisterModel(A::Shrub04Path, {1.0f, 0.9f, 1.0f}, engine::PrimitiveType::Sphere);
  RegisterModel(A::ContainerPath, {2.4f, 2.6f, 6.0f});
  RegisterModel(A::FencePath, {4.0f, 1.8f, 0.1f});
}

}  // namespace Zor::Presentation::Testing
