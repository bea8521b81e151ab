/*
 * Stores detail levels with non-rising thresholds and derives the group's size and reference point
 * from the renderers in them. RecalculateBounds works on the levels last given to SetLODs.
 */
#include "engine/render/LODGroup.h"

#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace engine {

void LODGroup::SetLODs(std::vector<LOD> lods) {
  for (std::size_t i = 1; i < lods.size(); ++i) {
    if (lods[i].screenRelativeTransitionHeight > lods[i - 1].screenRelativeTransitionHeight) {
      Log::Warning("LODGroup: level " + std::to_string(i) + " of '" + gameObject()->name() +
                   "' has a higher threshold than the level before it; clamped");
      // Each level is compared with the already clamped one before it: 0.6, 0.3, 0.5, 0.4 becomes
      // 0.6, 0.3, 0.3, 0.3.
      lods[i].screenRelativeTransitionHeight = lods[i - 1].screenRelativeTransitionHeight;
    }
  }
  lods_ = std::move(lods);
}

void LODGroup::RecalculateBounds() {
  bool any = false;
  Bounds world;
  for (const LOD& lod : lods_) {
    for (const auto& r : lod.renderers) {
      Renderer* renderer = r.get();
      if (!renderer) continue;
      if (!any) {
        world = renderer->bounds();
        any = true;
      } else {
        world.Encapsulate(renderer->bounds());
      }
    }
  }
  // Without a live renderer the previous size and point stay.
  if (!any) return;
  const Vector3 scale = transform()->lossyScale();
  const float s = Mathf::Max(Mathf::Abs(scale.x), Mathf::Max(Mathf::Abs(scale.y), Mathf::Abs(scale.z)));
  const Vector3 size = world.size();
  const float largest = Mathf::Max(size.x, Mathf::Max(size.y, size.z));
  // World extent 6 under scale (2, 1, 1) gives size 3; a zero scale skips the division.
  size_ = s > 0.0f ? largest / s : largest;
  localReferencePoint_ = transform()->InverseTransformPoint(world.center);
}

}  // namespace engine
