/*
 * Makes the built-in materials on first request and hands later callers the same instance for as
 * long as it lives. The four accessors differ only in slot, shader and name; Ensure does the work
 * on slots held in one shared state.
 */
#include "engine/render/DefaultMaterials.h"

#include "engine/render/Material.h"
#include "engine/render/RenderState.h"
#include "engine/render/Shader.h"

namespace engine {
namespace {
struct DefaultMaterialState {
  std::shared_ptr<Material> standard, sprite, particle, line;
};
DefaultMaterialState& S() { return render_detail::State<DefaultMaterialState>(); }
std::shared_ptr<Material>& Ensure(std::shared_ptr<Material>& slot, std::string_view shader, const char* name) {
  // A slot can still hold a material that has been destroyed, so a null test alone would keep
  // returning a dead one.
  if (!slot || slot->IsDestroyed()) {
    slot = std::make_shared<Material>(Shader::Find(shader), name);
    slot->SetHideFlags(HideFlags::DontSave);
  }
  return slot;
}
}  // namespace

std::shared_ptr<Material> DefaultMaterials::standard() {
  return Ensure(S().standard, Shader::kStandardLit, "Default Material");
}
std::shared_ptr<Material> DefaultMaterials::sprite() {
  return Ensure(S().sprite, Shader::kSpriteDefault, "Default Sprite Material");
}
std::shared_ptr<Material> DefaultMaterials::particle() {
  return Ensure(S().particle, Shader::kParticleUnlit, "Default Particle Material");
}
std::shared_ptr<Material> DefaultMaterials::line() {
  return Ensure(S().line, Shader::kSpriteDefault, "Default Line Material");
}

}  // namespace engine
