#pragma once
// engine::RaycastResult: one pointer hit on a user-interface graphic.
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

class GraphicRaycaster;

struct RaycastResult {
  /// The object hit (the graphic's object).
  Ref<GameObject> gameObject;
  /// The raycaster that found it.
  Ref<GraphicRaycaster> module;
  /// Distance from the camera (0 on overlay canvases).
  float distance = 0.0f;
  /// Position in the list of results, topmost first.
  int index = 0;
  /// Draw depth within its canvas: higher is drawn later (on top).
  int depth = 0;
  /// The canvas's effective sorting order.
  int sortingOrder = 0;
  Vector3 worldPosition;
  Vector2 screenPosition;

  bool isValid() const { return gameObject.valid() && module.valid(); }
};

}  // namespace engine
