#pragma once
// engine::MeshRenderer: draws the mesh of the MeshFilter on the same object; its bounds are that mesh's.
#include "engine/render/Renderer.h"

namespace engine {

class MeshRenderer final : public Renderer {
  ZOR_COMPONENT(MeshRenderer)

 public:
  /// The mesh filter's mesh bounds (empty without a filter or mesh).
  Bounds localBounds() const override;

  ZOR_FIELDS(materials_, shadowCastingMode_, receiveShadows_, allowOcclusionWhenDynamic_, sortingOrder_)
};

}  // namespace engine
