/*
 * Keeps a renderer's material slots and turns a shared material into a private copy when
 * material() or materials() first asks for it. The copy replaces the shared one in its slot, so
 * sharedMaterial() returns the copy from then on. The setters and Instance() advance the material
 * binding version when they write a slot.
 */
#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialBindingVersion.h"

namespace engine {

Bounds Renderer::bounds() const { return ToWorld(localBounds()); }

Bounds Renderer::ToWorld(const Bounds& local) const { return transform()->localToWorldMatrix().MultiplyBounds(local); }

std::shared_ptr<Material> Renderer::sharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
  render_detail::AdvanceMaterialBindingVersion();
  if (materials_.empty())
    materials_.push_back(std::move(material));
  else
    materials_[0] = std::move(material);
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
  materials_ = std::move(materials);
  render_detail::AdvanceMaterialBindingVersion();
}

bool Renderer::IsInstance(int slot) const {
  if (slot < 0 || static_cast<std::size_t>(slot) >= materials_.size() || !materials_[slot]) return false;
  const Material* m = materials_[slot].get();
  // An expired entry locks to null and cannot match, as the slot is known to be filled here.
  return std::any_of(instances_.begin(), instances_.end(), [m](const auto& w) { return w.lock().get() == m; });
}

std::shared_ptr<Material> Renderer::Instance(std::size_t slot) {
  auto& m = materials_[slot];
  if (!m) return nullptr;
  if (IsInstance(static_cast<int>(slot))) return m;
  auto copy = Material::CopyOf(*m);
  const std::string suffix = " (Instance)";
  // A source already named "Rock (Instance)" keeps that name instead of gaining a second suffix.
  if (copy->name().size() < suffix.size() ||
      copy->name().compare(copy->name().size() - suffix.size(), suffix.size(), suffix) != 0)
    copy->SetName(copy->name() + suffix);
  // m refers to the slot itself, so this puts the copy in place.
  m = copy;
  render_detail::AdvanceMaterialBindingVersion();
  // Dropping dead entries here keeps the list from growing as copies are replaced.
  std::erase_if(instances_, [](const auto& w) { return w.expired(); });
  instances_.push_back(copy);
  return copy;
}

std::shared_ptr<Material> Renderer::material() {
  if (materials_.empty()) return nullptr;
  return Instance(0);
}

std::vector<std::shared_ptr<Material>> Renderer::materials() {
  std::vector<std::shared_ptr<Material>> out;
  for (std::size_t i = 0; i < materials_.size(); ++i) out.push_back(Instance(i));
  return out;
}

}  // namespace engine
