#pragma once
// CindrelMissingPoiRuntime: builds three legacy points of interest out of render-only boxes (a box collider only
// where asked): the Copper Port harbour, the Dryfield farm and the Lantern Coast fishing shore, each under its own
// generated root below an owner object, once per owner. Its materials need the shader resource
// "Shaders/ZorMobileSafe"; without it the boxes keep the engine's default material and each build logs one warning.
#include <memory>
#include <string>
#include <string_view>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {
class GameObject;
class Material;
class Transform;
}  // namespace engine

namespace Zor::World {

namespace Testing {
struct LegacyBuildAccess;
}

class CindrelMissingPoiRuntime {
 public:
  /// Builds "GeneratedCopperPort" under `owner`; nothing without an owner or when it has one already.
  static void BuildCopperPort(engine::GameObject* owner);
  /// Builds "GeneratedDryfield" under `owner`; nothing without an owner or when it has one already.
  static void BuildDryfield(engine::GameObject* owner);
  /// Builds "GeneratedLanternCoast" under `owner` (its "CoastWater" a swim volume); nothing without an owner or when
  /// it has one already.
  static void BuildLanternCoast(engine::GameObject* owner);

  CindrelMissingPoiRuntime() = delete;

 private:
  friend struct Testing::LegacyBuildAccess;

  /// The new direct child `name` of `owner` at local `position`; null without an owner or when the child exists.
  static engine::GameObject* Root(engine::GameObject* owner, std::string_view name, const engine::Vector3& position);
  /// The new empty child `name` of `parent` at local `position`.
  static engine::GameObject* Group(engine::Transform* parent, std::string name, const engine::Vector3& position);
  /// A render-only box with local position and scale, `material` (the default material without one) and a box
  /// collider when `collision`.
  static engine::GameObject* Box(engine::Transform* parent, std::string name, const engine::Vector3& position,
                                 const engine::Vector3& scale, std::shared_ptr<engine::Material> material,
                                 bool collision);
  /// A never-saved material on "Shaders/ZorMobileSafe" tinted `tint`, with the texture at `resourcePath` (when it
  /// loads) at main texture scale `scale`; null without that shader.
  static std::shared_ptr<engine::Material> Mat(std::string_view resourcePath, const engine::Color& tint,
                                               const engine::Vector2& scale);
  /// An untextured Mat.
  static std::shared_ptr<engine::Material> Plain(const engine::Color& tint);
  /// Logs the one warning of a build whose materials could not be made.
  static void WarnWithoutShader(const engine::GameObject* root, const std::shared_ptr<engine::Material>& probe);
};

}  // namespace Zor::World
