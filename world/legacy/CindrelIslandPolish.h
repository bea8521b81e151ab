#pragma once
// CindrelIslandPolish: the legacy dressing of the whole island under "GeneratedIslandPolish": a sand base, four
// ocean planes, a ring of 32 terrain ridges, 85 scattered trees and rocks outside the central square and a road sign
// at each of the seven points of interest. It does nothing when it starts and nothing in the game calls its build; a
// second build finds the root and returns. Without any usable shader its materials are absent (one warning each) and
// the pieces keep the engine's default material.
#include <string_view>

#include "engine/math/Vector2.h"
#include "world/legacy/LegacyBuilderDeclarations.h"

namespace Zor::World {

class CindrelIslandPolish : public engine::Behaviour {
  ZOR_COMPONENT(CindrelIslandPolish)
 public:
  /// The materials the build made; any may be absent.
  std::shared_ptr<engine::Material> sand, rock, green, water, roadSign;

  ZOR_FIELDS()

 private:
  friend struct Testing::LegacyBuildAccess;

  void Build();
  void BuildSea(engine::Transform* root);
  void BuildRidges(engine::Transform* root);
  void BuildNature(engine::Transform* root);
  void BuildSigns(engine::Transform* root);
  void Sign(engine::Transform* root, std::string name, const engine::Vector3& position, float yaw);
  /// A sphere like Block.
  engine::GameObject* Sphere(engine::Transform* parent, std::string name, const engine::Vector3& position,
                             const engine::Vector3& scale, const std::shared_ptr<engine::Material>& material);

  /// A cube; the material is assigned only when there is one.
  static engine::GameObject* Block(engine::Transform* parent, std::string name, const engine::Vector3& position,
                                   const engine::Vector3& scale, const std::shared_ptr<engine::Material>& material,
                                   bool collider);
  /// A material on the first shader found of "Shaders/ZorMobileSafe", "Zor/MobileSafeLit" and the platform's standard
  /// lit, pipeline lit and default sprite shaders, with the texture at `resourcePath` on "_MainTex" and "_BaseMap"
  /// where the material has them; none (with a warning) when no shader is found.
  static std::shared_ptr<engine::Material> Mat(const engine::Color& fallbackColor, std::string_view resourcePath,
                                               const engine::Vector2& textureScale);
};

}  // namespace Zor::World
