#pragma once
// engine::GraphicRaycaster: lets the event system hit the graphics of the canvas on its object. A canvas without an
// active, enabled raycaster takes no pointer hits (pointers pass through to what lies below).
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RaycastResult.h"

namespace engine {

class GraphicRaycaster final : public Behaviour {
  ZOR_COMPONENT(GraphicRaycaster)
  ZOR_REQUIRE(Canvas)
  ZOR_DISALLOW_MULTIPLE()

 public:
  /// Whether graphics facing away from the camera are skipped (true by default; world-space canvases only).
  bool ignoreReversedGraphics() const { return ignoreReversed_; }
  void SetIgnoreReversedGraphics(bool v) { ignoreReversed_ = v; }

  /// Appends the hits at the pointer's position on this canvas, topmost first, with depth and sorting order set.
  void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results);
  /// The camera hits go through (none for overlay canvases).
  Camera* eventCamera() const;
  Canvas* canvas() const { return GetComponent<Canvas>(); }
  /// Overlay canvases sort above all camera-seen ones.
  bool isOverlay() const;

  ZOR_FIELDS(ignoreReversed_)

 private:
  bool ignoreReversed_ = true;
};

}  // namespace engine
