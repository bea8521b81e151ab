/*
 * Holds a shader together with the values set on it by name. Numbers and colours share one map of
 * Vector4, while a texture, its scale and its offset share one slot in a second map. Getters look
 * in these maps first; numeric ones then fall back to the shader's default and last to zero.
 * Setters don't ask whether the shader declares the name, so values survive a change of shader.
 */
#include "engine/render/Material.h"

#include "engine/render/MaterialBindingVersion.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {
const std::string kColor = "_Color";
const std::string kMainTex = "_MainTex";
}  // namespace

void Material::SetShader(std::shared_ptr<Shader> shader) {
  shader_ = std::move(shader);
  // Advanced after the swap, so that answers cached from the old shader are seen to be out of
  // date.
  render_detail::AdvanceMaterialBindingVersion();
}

Material::Material(std::shared_ptr<Shader> shader, std::string name)
    : Asset(std::move(name)), shader_(std::move(shader)) {}

std::shared_ptr<Material> Material::CopyOf(const Material& source) {
  auto m = std::make_shared<Material>(source.shader_, source.name());
  // This copies neither the shader nor the hide flags, so the constructor and the next line supply
  // them.
  m->CopyPropertiesFromMaterial(source);
  m->hideFlags_ = source.hideFlags_;
  return m;
}

bool Material::HasProperty(std::string_view name) const {
  return shader_ != nullptr && shader_->FindProperty(name) != nullptr;
}

Vector4 Material::Default(std::string_view name) const {
  if (shader_) {
    if (const ShaderProperty* p = shader_->FindProperty(name)) return p->defaultValue;
  }
  return Vector4::zero();
}

float Material::GetFloat(std::string_view name) const {
  auto it = values_.find(name);
  // A float lives in the x component, so reading a colour property as a float gives its red
  // channel.
  return it != values_.end() ? it->second.x : Default(name).x;
}

// The whole vector is replaced: after setting 0.5, GetVector on the same name gives (0.5, 0, 0,
// 0).
void Material::SetFloat(std::string_view name, float value) { values_[std::string(name)] = Vector4(value, 0, 0, 0); }

// The cast drops the fraction, so a stored 2.9 reads as 2 and -2.9 as -2.
int Material::GetInt(std::string_view name) const { return static_cast<int>(GetFloat(name)); }

void Material::SetInt(std::string_view name, int value) { SetFloat(name, static_cast<float>(value)); }

Color Material::GetColor(std::string_view name) const {
  const Vector4 v = GetVector(name);
  return {v.x, v.y, v.z, v.w};
}

void Material::SetColor(std::string_view name, const Color& value) { values_[std::string(name)] = Vector4(value); }

Vector4 Material::GetVector(std::string_view name) const {
  auto it = values_.find(name);
  return it != values_.end() ? it->second : Default(name);
}

void Material::SetVector(std::string_view name, const Vector4& value) { values_[std::string(name)] = value; }

std::shared_ptr<Texture> Material::GetTexture(std::string_view name) const {
  auto it = textures_.find(name);
  return it != textures_.end() ? it->second.texture : nullptr;
}

void Material::SetTexture(std::string_view name, std::shared_ptr<Texture> texture) {
  // Indexing creates the slot when needed and otherwise leaves its scale and offset alone, so the
  // three can be set in any order.
  textures_[std::string(name)].texture = std::move(texture);
}

Vector2 Material::GetTextureScale(std::string_view name) const {
  auto it = textures_.find(name);
  return it != textures_.end() ? it->second.scale : Vector2(1.0f, 1.0f);
}

void Material::SetTextureScale(std::string_view name, const Vector2& scale) {
  textures_[std::string(name)].scale = scale;
}

Vector2 Material::GetTextureOffset(std::string_view name) const {
  auto it = textures_.find(name);
  return it != textures_.end() ? it->second.offset : Vector2(0.0f, 0.0f);
}

void Material::SetTextureOffset(std::string_view name, const Vector2& offset) {
  textures_[std::string(name)].offset = offset;
}

std::vector<std::string> Material::GetSetPropertyNames() const {
  // The set merges a name found in both maps into one entry and gives the sorted order. A slot
  // made by setting just a scale or offset counts too.
  std::set<std::string> names;
  for (const auto& [k, v] : values_) names.insert(k);
  for (const auto& [k, v] : textures_) names.insert(k);
  return {names.begin(), names.end()};
}

int Material::renderQueue() const {
  // Any negative queue means "not set", not just -1, while an explicit 0 is honoured.
  if (renderQueue_ >= 0) return renderQueue_;
  return shader_ ? shader_->renderQueue() : 2000;
}

void Material::DisableKeyword(std::string_view keyword) {
  auto it = keywords_.find(keyword);
  if (it != keywords_.end()) keywords_.erase(it);
}

bool Material::IsKeywordEnabled(std::string_view keyword) const { return keywords_.find(keyword) != keywords_.end(); }

void Material::CopyPropertiesFromMaterial(const Material& other) {
  // The maps are replaced, not merged: values set here but absent from the other material are
  // lost. Textures themselves are shared through their pointers.
  values_ = other.values_;
  textures_ = other.textures_;
  keywords_ = other.keywords_;
  renderQueue_ = other.renderQueue_;
}

const std::string& Material::MainColorName() const {
  // An empty name means the shader chose none. The returned reference may point into the shader,
  // so it is valid only as long as that shader lives.
  if (shader_ && !shader_->mainColorProperty().empty()) return shader_->mainColorProperty();
  return kColor;
}

const std::string& Material::MainTextureName() const {
  if (shader_ && !shader_->mainTextureProperty().empty()) return shader_->mainTextureProperty();
  return kMainTex;
}

}  // namespace engine
