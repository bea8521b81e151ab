#pragma once
// engine::MeshRenderer: draws the mesh of the MeshFilter on the same object; its bounds are that mesh's.
#include "engine/core/Ref.h"
#include "engine/render/Renderer.h"

namespace engine {

class MeshFilter;

class MeshRenderer final : public Renderer {
  ZOR_COMPONENT(MeshRenderer)

 public:
  /// The mesh filter's mesh bounds (empty without a filter or mesh).
  Bounds localBounds() const override;

  ZOR_FIELDS(materials_, shadowCastingMode_, receiveShadows_, allowOcclusionWhenDynamic_, sortingOrder_)

 private:
  // The filter found last: components never change objects, so it stays right until it is destroyed (then the
  // object is searched again, as it is while it has none).
  mutable Ref<MeshFilter> filter_;
};

}  // namespace engine
