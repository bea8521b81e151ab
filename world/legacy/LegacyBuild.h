#pragma once
// LegacyBuild: what the legacy builders share: generated roots and groups found or made by name, pieces made from
// the engine's primitives, materials on the first shader found of a list, quiet texture loads and the loot recipe.
// Everything here runs on the main thread inside a build and logs nothing.
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/physics/PrimitiveType.h"
#include "player/InventoryItemType.h"
#include "presentation/environment/EnvironmentLayerTools.h"

namespace engine {
class GameObject;
class Material;
class Shader;
class Texture2D;
class Transform;
}  // namespace engine

namespace Zor::World {

class LegacyBuild {
 public:
  /// One entry of a shader list: a shader resource path or a shader name.
  using ShaderSource = Presentation::EnvironmentLayerTools::ShaderSource;

  /// The resource path and the name of the mobile-safe shader that most legacy materials prefer.
  static constexpr std::string_view kMobileSafeShaderPath = "Shaders/ZorMobileSafe";
  static constexpr std::string_view kMobileSafeShaderName = "Zor/MobileSafeLit";

  /// The live direct child of `host` named `name`, or null (also for a null host).
  static engine::GameObject* Child(const engine::GameObject* host, std::string_view name);
  /// A new empty object `name` under `parent` at local `position`, turned by `yaw` degrees, unit scale.
  static engine::GameObject* Empty(engine::Transform* parent, std::string name, const engine::Vector3& position,
                                   float yaw = 0.0f);
  /// A new primitive `name` under `parent` with local position, rotation (Euler degrees) and scale; `material`, when
  /// given, becomes its shared material (without one the primitive keeps the engine's default); it has the primitive's
  /// collider only when `collider`.
  static engine::GameObject* Piece(engine::PrimitiveType type, engine::Transform* parent, std::string name,
                                   const engine::Vector3& position, const engine::Vector3& scale,
                                   const engine::Vector3& euler, std::shared_ptr<engine::Material> material,
                                   bool collider);
  /// A cube with its collider under `parent`, placed and turned in world space, with a local scale.
  static engine::GameObject* WorldCube(engine::Transform* parent, std::string name, const engine::Vector3& position,
                                       const engine::Quaternion& rotation, const engine::Vector3& scale,
                                       std::shared_ptr<engine::Material> material);
  /// Gives `go` the primitive's mesh renderer (with `material` when given, else the engine's default) and, when
  /// `collider`, its collider.
  static void Shape(engine::GameObject* go, engine::PrimitiveType type, std::shared_ptr<engine::Material> material,
                    bool collider);
  /// Gives every renderer under `root` (inactive ones included) `material` as its shared material; nothing without one.
  static void ApplyMaterial(engine::GameObject* root, const std::shared_ptr<engine::Material>& material);

  /// The first shader of the list that exists and runs on the device, or null.
  static std::shared_ptr<engine::Shader> FirstShader(std::initializer_list<ShaderSource> sources);
  /// A new material on `shader` with main colour `color`, or null without a shader.
  static std::shared_ptr<engine::Material> NewMaterial(const std::shared_ptr<engine::Shader>& shader,
                                                       const engine::Color& color);
  /// A material on the platform's standard lit shader, else its default sprite shader.
  static std::shared_ptr<engine::Material> PlainMaterial(const engine::Color& color);
  /// A material on the mobile-safe shader resource, its name, then the standard lit and the default sprite shaders.
  static std::shared_ptr<engine::Material> MobileSafeMaterial(const engine::Color& color);
  /// The texture at a resource path, or null when the path is blank or nothing there loads as a texture.
  static std::shared_ptr<engine::Texture2D> LoadTexture(std::string_view path);

  /// The loot recipe on `object` (which carries a collider): a run-time item named after the object of `type`, with
  /// `ammo` rounds when it is ammunition and `armor` points when it is armour, and an automatic LootPickup with the
  /// object's name as loot id.
  static void MakeLoot(engine::GameObject* object, Inventory::InventoryItemType type, int ammo, float armor);
  /// The type of loot index `i` in a cycle of `cycle`: remainder 0 a medical kit, 1 armour, any other ammunition.
  static Inventory::InventoryItemType CycleType(int i, int cycle);
  /// The remainder rule (a * i mod m) - c of the placement tables, for non-negative a * i.
  static float Spread(int a, int i, int m, int c) { return static_cast<float>((a * i) % m - c); }

  LegacyBuild() = delete;
};

}  // namespace Zor::World
