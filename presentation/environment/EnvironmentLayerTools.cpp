/*
 * Shared helpers for building scenery: a ground height function, shader and texture lookup with
 * fallbacks, material set-up, assembly of primitive pieces, operations over a whole object tree,
 * and light set-up. They keep no state of their own. Missing input is mostly passed along as null:
 * no usable shader gives no material, and Piece accepts a null material and leaves the renderer as
 * it was made. The two light functions look for an existing light first, so repeated calls reuse
 * what they find.
 */
#include "presentation/environment/EnvironmentLayerTools.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Asset.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsPrimitives.h"
#include "engine/render/Camera.h"
#include "engine/render/HideFlags.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderPrimitives.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "engine/text/Text.h"

namespace Zor::Presentation {

// Adds gentle waves to a central hill; the same x and z give the same height, so separate callers
// agree on the ground. At the origin the parts are 1.6 + 0.75 + 5 = 7.35. The 1.6 part fades out
// 72 units from the centre and the dome at 90, leaving waves between -2.25 and 2.25, which the
// last line lifts to at least 0.15.
float EnvironmentLayerTools::Height(float x, float z) {
  const float a = std::sin(0.055f * x);
  const float b = std::cos(0.047f * z);
  const float c = std::sin(0.031f * (x + z));
  const float r = std::sqrt(x * x + z * z) / 90.0f;
  const float dome = std::max(0.0f, 1.0f - r);
  const float h = 1.6f * std::max(0.0f, 1.0f - 1.25f * r) + 0.75f * (a + b + c) + 5.0f * dome * dome;
  return std::max(h, 0.15f);
}

// The order of the list is the order of preference. A shader that is found but not supported is
// passed over like a missing one, and null means that none was usable.
std::shared_ptr<engine::Shader> EnvironmentLayerTools::FirstShader(std::initializer_list<ShaderSource> sources) {
  for (const ShaderSource& source : sources) {
    std::shared_ptr<engine::Shader> shader =
        source.kind == ShaderSource::Kind::Resource ? engine::Shader::Load(source.id) : engine::Shader::Find(source.id);
    if (shader && shader->isSupported()) return shader;
  }
  return nullptr;
}

std::shared_ptr<engine::Shader> EnvironmentLayerTools::LitShader() {
  return FirstShader({ShaderSource::Resource(MobileSafeShaderPath), ShaderSource::Named(MobileSafeShaderName),
                      ShaderSource::Named(engine::Shader::kPipelineLit),
                      ShaderSource::Named(engine::Shader::kStandardLit)});
}

// Has no general lit shader to fall back on, unlike LitShader, so callers must expect null here.
std::shared_ptr<engine::Shader> EnvironmentLayerTools::CutoutShader() {
  return FirstShader({ShaderSource::Resource(AlphaCutoutShaderPath), ShaderSource::Named(AlphaCutoutShaderName)});
}

std::shared_ptr<engine::Material> EnvironmentLayerTools::NewMaterial(const std::shared_ptr<engine::Shader>& shader,
                                                                     std::string_view name,
                                                                     const engine::Color& color) {
  if (!shader) return nullptr;
  auto material = std::make_shared<engine::Material>(shader, std::string(name));
  material->SetColor(color);
  material->SetHideFlags(engine::HideFlags::DontSave);
  return material;
}

// Shaders differ in the properties they offer, so a value the current one doesn't know is skipped.
void EnvironmentLayerTools::SetFloatIfPresent(engine::Material& material, std::string_view property, float value) {
  if (material.HasProperty(property)) material.SetFloat(property, value);
}

void EnvironmentLayerTools::SetMainAndBaseTexture(engine::Material& material,
                                                  const std::shared_ptr<engine::Texture2D>& texture,
                                                  const engine::Vector2& scale) {
  if (!texture) return;
  // Lets scales above 1 tile the image. The setting belongs to the texture itself, so it also
  // affects other materials that use it.
  texture->SetWrapMode(engine::TextureWrapMode::Repeat);
  // Shaders name their main texture in one of these two ways. Filling whichever exists lets
  // callers ignore which fallback shader was chosen.
  for (std::string_view property : {std::string_view("_MainTex"), std::string_view("_BaseMap")}) {
    if (!material.HasProperty(property)) continue;
    material.SetTexture(property, texture);
    material.SetTextureScale(property, scale);
  }
}

// Null covers a blank path, nothing found, an asset of another type and an image that can't be
// decoded.
std::shared_ptr<engine::Texture2D> EnvironmentLayerTools::LoadTexture(std::string_view path) {
  if (engine::IsBlank(path)) return nullptr;
  std::shared_ptr<engine::Object> found = engine::Resources::LoadObject(path);
  if (!found) return nullptr;
  if (auto texture = std::dynamic_pointer_cast<engine::Texture2D>(found)) return texture;
  // An image file under the content root: decoded once by the texture loader (null when it does not decode).
  if (std::dynamic_pointer_cast<engine::TextAsset>(found)) return engine::Texture2D::Load(path);
  return nullptr;
}

engine::GameObject* EnvironmentLayerTools::Piece(engine::PrimitiveType type, engine::Transform* parent,
                                                 std::string name, const engine::Vector3& position,
                                                 const engine::Quaternion& rotation, const engine::Vector3& scale,
                                                 const std::shared_ptr<engine::Material>& material, bool collider) {
  engine::GameObject* go = engine::GameObject::Create(std::move(name));
  engine::Transform* t = go->transform();
  // Attaching comes before placing: the position and rotation are world values, and attaching
  // afterwards with false would reinterpret them relative to the parent. The scale is local, so
  // the parent's scale still multiplies it.
  if (parent) t->SetParent(parent, false);
  t->SetPositionAndRotation(position, rotation);
  t->SetLocalScale(scale);
  // Put together in place, so a collider enters the physics world where it belongs.
  engine::MeshRenderer* renderer = engine::RenderPrimitives::AddRenderer(go, type);
  if (renderer && material) renderer->SetSharedMaterial(material);
  if (collider) engine::PhysicsPrimitives::AddCollider(go, type);
  return go;
}

std::optional<engine::Bounds> EnvironmentLayerTools::UnitedBounds(const engine::GameObject* root) {
  std::optional<engine::Bounds> united;
  if (!root) return united;
  for (engine::Renderer* r : root->GetComponentsInChildren<engine::Renderer>(true)) {
    // The first renderer's box starts the union. Starting from an empty box at the origin would
    // pull the origin in: boxes spanning x 10 to 11 and 12 to 13 should give 10 to 13, not 0 to
    // 13. With no renderers the result stays empty.
    if (united) {
      united->Encapsulate(r->bounds());
    } else {
      united = r->bounds();
    }
  }
  return united;
}

void EnvironmentLayerTools::CastAndReceiveShadows(const engine::GameObject* root) {
  if (!root) return;
  for (engine::Renderer* r : root->GetComponentsInChildren<engine::Renderer>(true)) {
    r->SetShadowCastingMode(engine::ShadowCastingMode::On);
    r->SetReceiveShadows(true);
  }
}

void EnvironmentLayerTools::DisableColliders(const engine::GameObject* root) {
  if (!root) return;
  // The colliders stay on their objects and are just switched off, so they can be enabled again.
  for (engine::Collider* c : root->GetComponentsInChildren<engine::Collider>(true)) c->SetEnabled(false);
}

engine::GameObject* EnvironmentLayerTools::DirectChild(const engine::Transform* parent, std::string_view name) {
  if (!parent) return nullptr;
  for (engine::Transform* child : parent->children()) {
    // A destroyed child can still be in the list, so it is skipped before its object is touched.
    // With duplicate names the first match wins, and deeper descendants aren't searched.
    if (!child->IsDestroyed() && child->gameObject()->name() == name) return child->gameObject();
  }
  return nullptr;
}

engine::Light* EnvironmentLayerTools::FindOrCreateSun(std::string_view name) {
  // An existing sun is returned unchanged, under whatever name it has. The name is used just for a
  // new one, whose colour and intensity are left to the caller.
  if (engine::Light* sun = engine::Light::FirstActiveDirectional()) return sun;
  engine::Light* sun = engine::GameObject::Create(std::string(name))->AddComponent<engine::Light>().get();
  sun->SetType(engine::LightType::Directional);
  return sun;
}

engine::Light* EnvironmentLayerTools::EnsureSpotFill(engine::Camera* camera, std::string_view name,
                                                     const engine::Vector3& localPosition, const engine::Color& color,
                                                     float intensity, float range, float spotAngle,
                                                     float innerSpotAngle) {
  if (!camera) return nullptr;
  engine::Transform* owner = camera->transform();
  engine::GameObject* fill = DirectChild(owner, name);
  // The position is set on creation alone, so a later call with another position doesn't move an
  // existing light.
  if (!fill) {
    fill = engine::GameObject::Create(std::string(name));
    fill->transform()->SetParent(owner, false);
    fill->transform()->SetLocalPositionAndRotation(localPosition, engine::Quaternion::identity());
  }
  engine::Light* light = fill->GetComponent<engine::Light>();
  // Covers a child that has the right name but no light yet.
  if (!light) light = fill->AddComponent<engine::Light>().get();
  // From here on the settings are written on each call, so calling again with new values updates
  // the same light instead of adding a second.
  light->SetType(engine::LightType::Spot);
  light->SetColor(color);
  light->SetIntensity(intensity);
  light->SetRange(range);
  light->SetSpotAngle(spotAngle);
  light->SetInnerSpotAngle(innerSpotAngle);
  light->SetShadows(engine::LightShadows::None);
  return light;
}

std::string EnvironmentLayerTools::Numbered(std::string_view prefix, int n) {
  std::string name(prefix);
  // Pads single digits to two places: 7 becomes 07, while 12, 123 and -3 stay as they are.
  if (n >= 0 && n < 10) name += '0';
  name += std::to_string(n);
  return name;
}

}  // namespace Zor::Presentation
