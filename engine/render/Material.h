#pragma once
// engine::Material: a shader with property values (numbers, colours, vectors, textures with scale and offset), a
// render queue and keywords. Values are stored for any name; HasProperty tells whether the shader declares it, and
// an unset property reads as the shader's default (zero or null otherwise). Materials are assets held by shared
// ownership; renderers share them until asked for an instance (Renderer::material).
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"
#include "engine/render/HideFlags.h"

namespace engine {

class Shader;
class Texture;

class Material final : public Asset {
 public:
  /// A material on `shader` (which may be null: such a material draws nothing).
  explicit Material(std::shared_ptr<Shader> shader, std::string name = "");
  /// A new material with the same name, shader, values, queue, keywords and flags as `source`.
  static std::shared_ptr<Material> CopyOf(const Material& source);

  const std::shared_ptr<Shader>& shader() const { return shader_; }
  /// Changes the shader; values already set are kept.
  void SetShader(std::shared_ptr<Shader> shader);

  /// True when the shader declares the property.
  bool HasProperty(std::string_view name) const;
  float GetFloat(std::string_view name) const;
  void SetFloat(std::string_view name, float value);
  int GetInt(std::string_view name) const;
  void SetInt(std::string_view name, int value);
  Color GetColor(std::string_view name) const;
  void SetColor(std::string_view name, const Color& value);
  Vector4 GetVector(std::string_view name) const;
  void SetVector(std::string_view name, const Vector4& value);
  std::shared_ptr<Texture> GetTexture(std::string_view name) const;
  void SetTexture(std::string_view name, std::shared_ptr<Texture> texture);
  /// Texture tiling (1, 1 unless set) and offset (0, 0 unless set).
  Vector2 GetTextureScale(std::string_view name) const;
  void SetTextureScale(std::string_view name, const Vector2& scale);
  Vector2 GetTextureOffset(std::string_view name) const;
  void SetTextureOffset(std::string_view name, const Vector2& offset);
  /// Names of every property given a value on this material, sorted.
  std::vector<std::string> GetSetPropertyNames() const;

  /// The shader's main colour ("_Color" unless the shader names another).
  Color color() const { return GetColor(MainColorName()); }
  void SetColor(const Color& value) { SetColor(MainColorName(), value); }
  /// The shader's main texture ("_MainTex" unless the shader names another), its scale and offset.
  std::shared_ptr<Texture> mainTexture() const { return GetTexture(MainTextureName()); }
  void SetMainTexture(std::shared_ptr<Texture> texture) { SetTexture(MainTextureName(), std::move(texture)); }
  Vector2 mainTextureScale() const { return GetTextureScale(MainTextureName()); }
  void SetMainTextureScale(const Vector2& s) { SetTextureScale(MainTextureName(), s); }
  Vector2 mainTextureOffset() const { return GetTextureOffset(MainTextureName()); }
  void SetMainTextureOffset(const Vector2& o) { SetTextureOffset(MainTextureName(), o); }

  /// The draw queue: set explicitly, else the shader's (2000 without a shader).
  int renderQueue() const;
  /// Sets the queue; -1 goes back to the shader's.
  void SetRenderQueue(int queue) { renderQueue_ = queue; }

  void EnableKeyword(std::string_view keyword) { keywords_.emplace(keyword); }
  void DisableKeyword(std::string_view keyword);
  bool IsKeywordEnabled(std::string_view keyword) const;
  /// Enabled keywords, sorted.
  std::vector<std::string> shaderKeywords() const { return {keywords_.begin(), keywords_.end()}; }

  /// Copies every value (not the shader) from `other`.
  void CopyPropertiesFromMaterial(const Material& other);

  HideFlags hideFlags() const { return hideFlags_; }
  void SetHideFlags(HideFlags flags) { hideFlags_ = flags; }
  std::string_view TypeName() const override { return "Material"; }

 private:
  const std::string& MainColorName() const;
  const std::string& MainTextureName() const;
  Vector4 Default(std::string_view name) const;

  struct TextureSlot {
    std::shared_ptr<Texture> texture;
    Vector2 scale{1.0f, 1.0f};
    Vector2 offset{0.0f, 0.0f};
  };
  std::shared_ptr<Shader> shader_;
  std::map<std::string, Vector4, std::less<>> values_;
  std::map<std::string, TextureSlot, std::less<>> textures_;
  std::set<std::string, std::less<>> keywords_;
  int renderQueue_ = -1;
  HideFlags hideFlags_ = HideFlags::None;
};

}  // namespace engine
