#include "diagnostics/SceneRendererCensus.h"

#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/ObjectListing.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialBindingVersion.h"
#include "engine/render/ParticleSystemRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/render/SpriteRenderer.h"

namespace Zor::Diagnostics {
namespace {

bool ShaderUnsafe(const engine::Shader* shader) {
  return !shader || !shader->isSupported() || engine::Shader::IsErrorShader(shader);
}

// What one census has learnt about shaders and renderer classes: a scene has a handful of each over many renderers
// and material slots, and the error-shader test compares names ignoring case. Nothing changes during a census, so an
// answer holds for the whole of it.
class CensusMemo {
 public:
  bool MaterialSlotUnsafe(const engine::Material* material) {
    if (!material) return true;
    const engine::Shader* shader = material->shader().get();
    if (!shader) return true;
    for (const auto& [known, unsafe] : shaders_) {
      if (known == shader) return unsafe;
    }
    const bool unsafe = ShaderUnsafe(shader);
    if (shaders_.size() < kMaxKept) shaders_.emplace_back(shader, unsafe);
    return unsafe;
  }

  // Sprite and particle renderers carry no world materials worth checking. Both classes are final, so a renderer
  // is one of them exactly when its dynamic type is.
  bool SkipsMaterialCheck(const engine::Renderer& renderer) {
    static_assert(std::is_final_v<engine::SpriteRenderer> && std::is_final_v<engine::ParticleSystemRenderer>);
    const std::type_info* type = &typeid(renderer);
    for (const auto& [known, skips] : types_) {
      if (known == type) return skips;
    }
    const bool skips = *type == typeid(engine::SpriteRenderer) || *type == typeid(engine::ParticleSystemRenderer);
    if (types_.size() < kMaxKept) types_.emplace_back(type, skips);
    return skips;
  }

 private:
  static constexpr std::size_t kMaxKept = 64;  // past this many the rest are tested one by one
  std::vector<std::pair<const engine::Shader*, bool>> shaders_;
  std::vector<std::pair<const std::type_info*, bool>> types_;
};

}  // namespace

SceneRendererCensus::Counts SceneRendererCensus::Count(bool checkMaterials) {
  Counts counts;
  CensusMemo memo;
  engine::ForEachObjectOfType<engine::Renderer>([&](const engine::Renderer* renderer) {
    ++counts.renderers;
    if (!checkMaterials || memo.SkipsMaterialCheck(*renderer)) return;
    for (const auto& material : renderer->sharedMaterials()) {
      if (memo.MaterialSlotUnsafe(material.get())) ++counts.unsafeMaterials;
    }
  });
  return counts;
}

SceneRendererCensus::Counts SceneRendererCensus::Take(bool checkMaterials) {
  // Which renderers are live moves the state version (every renderer counts in it: attached, destroyed, its object
  // or one above (de)activated or re-parented); what their slots hold, the materials' shaders and the shaders' names
  // and support move the binding version.
  const std::uint64_t state = engine::ComponentStateVersion();
  const std::uint64_t binding = engine::MaterialBindingVersion();
  if (kept_ && keptChecked_ == checkMaterials && stateVersion_ == state && bindingVersion_ == binding) return counts_;
  counts_ = Count(checkMaterials);
  kept_ = true;
  keptChecked_ = checkMaterials;
  stateVersion_ = state;
  bindingVersion_ = binding;
  return counts_;
}

}  // namespace Zor::Diagnostics
