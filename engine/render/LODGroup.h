#pragma once
// engine::LODGroup: levels of detail, each a screen-height threshold and the renderers it shows, with the group's
// world size and reference point.
#include <vector>

#include "engine/core/CloneMap.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "engine/render/Renderer.h"

namespace engine {

/// One level: shown while the group's screen height is above `screenRelativeTransitionHeight` (0..1).
struct LOD {
  float screenRelativeTransitionHeight = 0.0f;
  float fadeTransitionWidth = 0.0f;
  std::vector<Ref<Renderer>> renderers;

  LOD() = default;
  LOD(float height, std::vector<Ref<Renderer>> r) : screenRelativeTransitionHeight(height), renderers(std::move(r)) {}
};

/// Copies a level, remapping its renderers into a copied tree.
inline void CopyField(LOD& dst, const LOD& src, const CloneMap& map) {
  dst.screenRelativeTransitionHeight = src.screenRelativeTransitionHeight;
  dst.fadeTransitionWidth = src.fadeTransitionWidth;
  CopyField(dst.renderers, src.renderers, map);
}

class LODGroup final : public Behaviour {
  ZOR_COMPONENT(LODGroup)
  ZOR_DISALLOW_MULTIPLE()

 public:
  /// The group's size in local units (1 by default): its largest extent.
  float size() const { return size_; }
  void SetSize(float s) { size_ = s; }
  const Vector3& localReferencePoint() const { return localReferencePoint_; }
  void SetLocalReferencePoint(const Vector3& p) { localReferencePoint_ = p; }
  /// Replaces the levels; thresholds are expected to fall from level to level (a rising one is clamped with a
  /// warning).
  void SetLODs(std::vector<LOD> lods);
  const std::vector<LOD>& GetLODs() const { return lods_; }
  int lodCount() const { return static_cast<int>(lods_.size()); }
  /// Sets size and reference point from the levels' renderers' world bounds.
  void RecalculateBounds();
  /// Forces one level (-1: automatic).
  void ForceLOD(int index) { forcedLod_ = index; }
  int forcedLOD() const { return forcedLod_; }

  ZOR_FIELDS(size_, localReferencePoint_, lods_)

 private:
  float size_ = 1.0f;
  Vector3 localReferencePoint_;
  std::vector<LOD> lods_;
  int forcedLod_ = -1;
};

}  // namespace engine
