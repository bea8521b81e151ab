#include "engine/render/RendererVisibility.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"

namespace engine {

namespace {

/// The plane n.p + d >= 0 in camera-local space (x right, y up, z forward), moved to world space by the camera's
/// rotation and position, with its normal made unit length.
Plane ToWorld(const Quaternion& rotation, const Vector3& position, const Vector3& localNormal, float localDistance) {
  const float length = localNormal.magnitude();
  const Vector3 n = rotation * (localNormal / length);
  Plane p;
  p.normal = n;
  p.distance = localDistance / length - Vector3::Dot(n, position);
  return p;
}

}  // namespace

RendererVisibility::View RendererVisibility::ViewOf(const Camera& camera) {
  const Transform* t = camera.transform();
  const Quaternion r = t->rotation();
  const Vector3 o = t->position();
  const float aspect = camera.aspect();
  View v;
  v.cullingMask = camera.cullingMask();
  if (camera.orthographic()) {
    const float h = camera.orthographicSize();
    const float w = h * aspect;
    v.planes[0] = ToWorld(r, o, {-1.0f, 0.0f, 0.0f}, w);
    v.planes[1] = ToWorld(r, o, {1.0f, 0.0f, 0.0f}, w);
    v.planes[2] = ToWorld(r, o, {0.0f, -1.0f, 0.0f}, h);
    v.planes[3] = ToWorld(r, o, {0.0f, 1.0f, 0.0f}, h);
    v.planes[4] = ToWorld(r, o, {0.0f, 0.0f, 1.0f}, -camera.nearClipPlane());
  } else {
    // The side planes pass through the camera: x <= z tan(fov / 2) aspect and so on.
    const float tanHalf = Mathf::Tan(camera.fieldOfView() * 0.5f * Mathf::Deg2Rad);
    const float side = tanHalf * aspect;
    v.planes[0] = ToWorld(r, o, {-1.0f, 0.0f, side}, 0.0f);
    v.planes[1] = ToWorld(r, o, {1.0f, 0.0f, side}, 0.0f);
    v.planes[2] = ToWorld(r, o, {0.0f, -1.0f, tanHalf}, 0.0f);
    v.planes[3] = ToWorld(r, o, {0.0f, 1.0f, tanHalf}, 0.0f);
    // The projection's near plane: at least 0.01 in front.
    v.planes[4] = ToWorld(r, o, {0.0f, 0.0f, 1.0f}, -std::max(camera.nearClipPlane(), 0.01f));
  }
  v.planes[5] = ToWorld(r, o, {0.0f, 0.0f, -1.0f}, camera.farClipPlane());
  return v;
}

void RendererVisibility::Capture() {
  views_.clear();
  ForEachObjectOfType<Camera>([this](Camera* c) {
    if (c->enabled()) views_.push_back(ViewOf(*c));
  });
}

bool RendererVisibility::Inside(const View& view, const Bounds& box) {
  const Vector3& c = box.center;
  const Vector3& e = box.extents;
  for (const Plane& p : view.planes) {
    // The box's corner furthest along the normal decides: behind the plane, the whole box is.
    const float reach = Mathf::Abs(p.normal.x) * e.x + Mathf::Abs(p.normal.y) * e.y + Mathf::Abs(p.normal.z) * e.z;
    if (p.GetDistanceToPoint(c) + reach < 0.0f) return false;
  }
  return true;
}

bool RendererVisibility::SeesAny(const Bounds& worldBounds, std::uint32_t layerBits) const {
  for (const View& v : views_) {
    if ((static_cast<std::uint32_t>(v.cullingMask) & layerBits) != 0 && Inside(v, worldBounds)) return true;
  }
  return false;
}

}  // namespace engine
