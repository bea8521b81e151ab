/*
 * Turns a screen point into a point on a rectangle by casting a ray at the rectangle's plane, then
 * brings the hit into local space and tests it against the bounds. The three rectangle queries
 * build on one another, so a ray that misses the plane makes each return false. Output points are
 * zeroed before anything can fail.
 */
#include "engine/ui/RectTransformUtility.h"

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"

namespace engine {

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform* rect, const Vector2& screenPoint,
                                                              const Camera* camera, Vector3& worldPoint) {
  worldPoint = Vector3::zero();
  if (!rect) return false;
  // The layout may still move the Transform, whose position and rotation define the plane used
  // below.
  rect->ForceUpdateRectTransforms();
  Vector3 origin, direction;
  if (camera) {
    const Ray ray = camera->ScreenPointToRay(Vector3(screenPoint.x, screenPoint.y, 0.0f));
    origin = ray.origin;
    direction = ray.direction;
  } else {
    // Overlay canvases: a ray into the screen from in front of every element.
    origin = Vector3(screenPoint.x, screenPoint.y, -100000.0f);
    direction = Vector3::forward();
  }
  // Intersect the rectangle's plane (through its position, facing along its back axis).
  const Transform* t = rect->transform();
  const Vector3 normal = t->rotation() * Vector3::back();
  const float denom = Vector3::Dot(normal, direction);
  // A ray nearly parallel to the plane has no usable crossing, and the division below needs a
  // denominator away from zero.
  if (denom > -1e-6f && denom < 1e-6f) return false;
  const float enter = Vector3::Dot(normal, t->position() - origin) / denom;
  // Only hits in front of the origin count, and the negated test rejects NaN too. For an overlay
  // element at z = 0 the ray starts at -100000, so enter is 100000.
  if (!(enter > 0.0f)) return false;
  worldPoint = origin + direction * enter;
  return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform* rect, const Vector2& screenPoint,
                                                              const Camera* camera, Vector2& localPoint) {
  localPoint = Vector2::zero();
  Vector3 world;
  if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, camera, world)) return false;
  const Vector3 local = rect->worldToLocal().MultiplyPoint3x4(world);
  localPoint = Vector2(local.x, local.y);
  return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform* rect, const Vector2& screenPoint,
                                                        const Camera* camera) {
  Vector2 local;
  if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local)) return false;
  return rect->rect().Contains(local);
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* camera, const Vector3& worldPoint) {
  if (!camera) return Vector2(worldPoint.x, worldPoint.y);
  const Vector3 s = camera->WorldToScreenPoint(worldPoint);
  return Vector2(s.x, s.y);
}

}  // namespace engine
