#pragma once
// engine::RectTransformUtility: conversions between screen points and rectangles. `camera` is the camera that sees
// the rectangle's canvas; pass none for a screen-space overlay canvas (whose world units are screen pixels).
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

class Camera;
class RectTransform;

class RectTransformUtility {
 public:
  /// The point on the rectangle's plane under `screenPoint`, in world space; false when the rectangle's plane is
  /// edge-on or behind the viewer (or `rect` is null).
  static bool ScreenPointToWorldPointInRectangle(const RectTransform* rect, const Vector2& screenPoint,
                                                 const Camera* camera, Vector3& worldPoint);
  /// The same point in the rectangle's local space (relative to its pivot).
  static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, const Vector2& screenPoint,
                                                 const Camera* camera, Vector2& localPoint);
  /// True when `screenPoint` falls inside the rectangle (lower and left edges included).
  static bool RectangleContainsScreenPoint(const RectTransform* rect, const Vector2& screenPoint,
                                           const Camera* camera = nullptr);
  /// A world point's screen position through `camera` (none: the point's x and y).
  static Vector2 WorldToScreenPoint(const Camera* camera, const Vector3& worldPoint);
};

}  // namespace engine
