#pragma once
// EnvironmentLayerTools: what the procedural environment layers share: the island's fixed height field, the shader
// chains and never-saved materials with properties set only where the shader declares them, quiet texture loads,
// pieces made from the engine's primitives, and the united bounds of a model's renderers.
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/physics/PrimitiveType.h"

namespace engine {
class Camera;
class GameObject;
class Light;
class Material;
class Shader;
class Texture2D;
class Transform;
}  // namespace engine

namespace Zor::Presentation {

class EnvironmentLayerTools {
 public:
  /// One entry of a shader list: a shader resource path or a shader name.
  struct ShaderSource {
    enum class Kind { Resource, Name };
    Kind kind;
    std::string_view id;
    static ShaderSource Resource(std::string_view path) { return {Kind::Resource, path}; }
    static ShaderSource Named(std::string_view name) { return {Kind::Name, name}; }
  };

  static constexpr std::string_view MobileSafeShaderPath = "Shaders/ZorMobileSafe";
  static constexpr std::string_view MobileSafeShaderName = "Zor/MobileSafeLit";
  static constexpr std::string_view AlphaCutoutShaderPath = "Shaders/QamMobileAlphaCutout";
  static constexpr std::string_view AlphaCutoutShaderName = "Zor/MobileAlphaCutout";

  /// The island's height field: 1.6 max(0, 1 - 1.25 r) + 0.75 (sin 0.055x + cos 0.047z + sin 0.031(x + z))
  /// + 5 max(0, 1 - r)^2 with r = |(x, z)| / 90, never below 0.15.
  static float Height(float x, float z);

  /// The first shader of the list that exists and runs on the device, or null.
  static std::shared_ptr<engine::Shader> FirstShader(std::initializer_list<ShaderSource> sources);
  /// The lit chain: the mobile-safe resource, its name, the render pipeline's lit shader, the engine's standard one.
  static std::shared_ptr<engine::Shader> LitShader();
  /// The alpha-cutout resource, else its name; null without either.
  static std::shared_ptr<engine::Shader> CutoutShader();
  /// A new material on `shader` named `name`, coloured `color`, never saved with a scene; null without a shader.
  static std::shared_ptr<engine::Material> NewMaterial(const std::shared_ptr<engine::Shader>& shader,
                                                       std::string_view name, const engine::Color& color);
  /// Sets the float where the material's shader declares the property.
  static void SetFloatIfPresent(engine::Material& material, std::string_view property, float value);
  /// Puts `texture` with `scale` on "_MainTex" and "_BaseMap" where declared, wrapping by repeating; nothing for none.
  static void SetMainAndBaseTexture(engine::Material& material, const std::shared_ptr<engine::Texture2D>& texture,
                                    const engine::Vector2& scale);
  /// The texture at a resource path, or null when the path is blank or nothing there loads as a texture.
  static std::shared_ptr<engine::Texture2D> LoadTexture(std::string_view path);

  /// A primitive `name` made a child of `parent` keeping local values, placed at a world position and rotation with
  /// a local scale; `material` (when given) on its renderer; its collider only when `collider`.
  static engine::GameObject* Piece(engine::PrimitiveType type, engine::Transform* parent, std::string name,
                                   const engine::Vector3& position, const engine::Quaternion& rotation,
                                   const engine::Vector3& scale, const std::shared_ptr<engine::Material>& material,
                                   bool collider);
  /// The united world bounds of every renderer under `root` (inactive and disabled ones included); none without.
  static std::optional<engine::Bounds> UnitedBounds(const engine::GameObject* root);
  /// Every renderer under `root` (inactive included) casts and receives shadows.
  static void CastAndReceiveShadows(const engine::GameObject* root);
  /// Switches off every collider under `root` (inactive included).
  static void DisableColliders(const engine::GameObject* root);
  /// The direct child of `parent` named `name` that is not being destroyed, or null.
  static engine::GameObject* DirectChild(const engine::Transform* parent, std::string_view name);
  /// The first active directional light, else a new object `name` with a directional light.
  static engine::Light* FindOrCreateSun(std::string_view name);
  /// The camera's direct child `name` (created at `localPosition` with no rotation when missing) with a light (added
  /// when missing) set to a shadowless spot of the given colour, intensity, range and outer and inner angles.
  static engine::Light* EnsureSpotFill(engine::Camera* camera, std::string_view name,
                                       const engine::Vector3& localPosition, const engine::Color& color,
                                       float intensity, float range, float spotAngle, float innerSpotAngle);
  /// `prefix` followed by `n` with at least two digits.
  static std::string Numbered(std::string_view prefix, int n);

  EnvironmentLayerTools() = delete;
};

}  // namespace Zor::Presentation
