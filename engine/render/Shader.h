#pragma once
// engine::Shader: a named shader with its declared properties. Shaders are found by name among the engine's built-in
// shaders and the shaders registered by content (Shader::Register), or loaded by resource path (Shader::Load).
// Unknown names give null. The error shader is what a renderer shows for a shader that failed to load.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/math/Vector4.h"

namespace engine {

/// The type of a shader property.
enum class ShaderPropertyType {
  Color = 0,    ///< a colour (x, y, z, w = r, g, b, a)
  Vector = 1,   ///< a four-component vector
  Float = 2,    ///< a number
  Range = 3,    ///< a number in a range
  Texture = 4,  ///< a texture with scale and offset
  Int = 5       ///< an integer
};

/// One declared property and its default value (colours and vectors in `defaultValue`, numbers in its x).
struct ShaderProperty {
  std::string name;
  ShaderPropertyType type = ShaderPropertyType::Float;
  Vector4 defaultValue;
};

class Shader final : public Asset {
 public:
  // The built-in shaders' names.
  static constexpr std::string_view kStandardLit = "Engine/Standard";           ///< the standard lit shader
  static constexpr std::string_view kPipelineLit = "Engine/Pipeline/Lit";       ///< the render pipeline's lit shader
  static constexpr std::string_view kParticleUnlit = "Engine/Particles/Unlit";  ///< the unlit particle shader
  static constexpr std::string_view kMobileParticleAlphaBlended =
      "Engine/Mobile/Particles/Alpha Blended";                                       ///< mobile alpha-blended particles
  static constexpr std::string_view kSpriteDefault = "Engine/Sprites/Default";       ///< the default sprite shader
  static constexpr std::string_view kUnlitColor = "Engine/Unlit/Color";              ///< unlit single colour
  static constexpr std::string_view kUnlitTexture = "Engine/Unlit/Texture";          ///< unlit texture
  static constexpr std::string_view kSkyboxPanoramic = "Engine/Skybox/Panoramic";    ///< panoramic sky box
  static constexpr std::string_view kSkyboxProcedural = "Engine/Skybox/Procedural";  ///< procedural sky box
  static constexpr std::string_view kError = "Engine/Internal Error";                ///< the error shader

  /// `mainColor` and `mainTexture` name the properties Material::color and mainTexture use.
  Shader(std::string name, std::vector<ShaderProperty> properties, int renderQueue = 2000,
         std::string mainColor = "_Color", std::string mainTexture = "_MainTex");

  /// A built-in or registered shader by exact name, else null.
  static std::shared_ptr<Shader> Find(std::string_view name);
  /// Makes a content shader findable by its name (replacing one of the same name; built-ins cannot be replaced).
  static void Register(std::shared_ptr<Shader> shader);
  /// The Shader registered as a resource at `path`, else null.
  static std::shared_ptr<Shader> Load(std::string_view path);
  /// The error shader.
  static std::shared_ptr<Shader> errorShader();
  /// True for the error shader, recognised by its name ignoring case.
  static bool IsErrorShader(const Shader* shader);

  /// Whether the device can run it (true unless set otherwise).
  bool isSupported() const { return supported_; }
  void SetSupported(bool v);
  /// The queue materials on it draw in unless they set their own (2000: opaque geometry).
  int renderQueue() const { return renderQueue_; }
  const std::vector<ShaderProperty>& properties() const { return properties_; }
  /// The declared property, or null.
  const ShaderProperty* FindProperty(std::string_view name) const;
  int FindPropertyIndex(std::string_view name) const;
  int GetPropertyCount() const { return static_cast<int>(properties_.size()); }
  const std::string& mainColorProperty() const { return mainColor_; }
  const std::string& mainTextureProperty() const { return mainTexture_; }
  std::string_view TypeName() const override { return "Shader"; }

 protected:
  void OnNameChanged(const std::string& oldName) override;

 private:
  std::vector<ShaderProperty> properties_;
  int renderQueue_;
  std::string mainColor_;
  std::string mainTexture_;
  bool supported_ = true;
};

}  // namespace engine
