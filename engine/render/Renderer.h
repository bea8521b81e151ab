#pragma once
// engine::Renderer: what draws an object: its materials (shared, or per-renderer instances made on first request),
// shadow settings and world bounds. Bounds stay valid while the renderer is disabled.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Bounds.h"

namespace engine {

class Material;

/// How a renderer casts shadows.
enum class ShadowCastingMode {
  Off = 0,         ///< casts none
  On = 1,          ///< casts from the front faces
  TwoSided = 2,    ///< casts from both sides
  ShadowsOnly = 3  ///< casts shadows but is not drawn
};

class Renderer : public Behaviour {
 public:
  Renderer() { CountInStateVersion(); }
  /// World-space bounds of what it draws (an empty box at the object's position when it draws nothing).
  virtual Bounds bounds() const;
  /// Bounds in the object's local space.
  virtual Bounds localBounds() const { return Bounds(); }

  /// The first shared material, or null.
  std::shared_ptr<Material> sharedMaterial() const;
  /// Sets the first slot (adding it when there is none).
  void SetSharedMaterial(std::shared_ptr<Material> material);
  const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
  void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
  /// The first material as this renderer's own instance: copied from the shared one on first request (named
  /// "<name> (Instance)") and kept in the slot. Null when the slot is empty.
  std::shared_ptr<Material> material();
  /// Same as SetSharedMaterial.
  void SetMaterial(std::shared_ptr<Material> material) { SetSharedMaterial(std::move(material)); }
  /// Every slot as an instance (see material()).
  std::vector<std::shared_ptr<Material>> materials();
  /// True when the slot holds an instance this renderer made.
  bool IsInstance(int slot) const;

  ShadowCastingMode shadowCastingMode() const { return shadowCastingMode_; }
  void SetShadowCastingMode(ShadowCastingMode m) { shadowCastingMode_ = m; }
  bool receiveShadows() const { return receiveShadows_; }
  void SetReceiveShadows(bool v) { receiveShadows_ = v; }
  bool allowOcclusionWhenDynamic() const { return allowOcclusionWhenDynamic_; }
  void SetAllowOcclusionWhenDynamic(bool v) { allowOcclusionWhenDynamic_ = v; }
  /// Order within a sorting layer (higher draws later).
  int sortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int order) { sortingOrder_ = order; }
  std::string_view TypeName() const override { return "Renderer"; }

 protected:
  // The renderer's fields below are listed first in every derived renderer's ZOR_FIELDS table:
  // materials_, shadowCastingMode_, receiveShadows_, allowOcclusionWhenDynamic_, sortingOrder_.

  /// Transforms a local box into a world-space box.
  Bounds ToWorld(const Bounds& local) const;

  std::vector<std::shared_ptr<Material>> materials_;
  ShadowCastingMode shadowCastingMode_ = ShadowCastingMode::On;
  bool receiveShadows_ = true;
  bool allowOcclusionWhenDynamic_ = true;
  int sortingOrder_ = 0;

 private:
  std::shared_ptr<Material> Instance(std::size_t slot);

  std::vector<std::weak_ptr<Material>> instances_;  // materials this renderer copied (run-time state)
};

}  // namespace engine
