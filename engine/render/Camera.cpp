/*
 * Finds cameras in the scene, maps points between world, viewport and screen space, and builds the
 * matching view and projection matrices. World points pass through ToLocal into camera space, then
 * to the viewport and, by way of pixelRect, to pixels; the way back runs these steps in reverse
 * and ends in FromLocal. Pixel sizes, aspect and matrices are worked out afresh on each call, so
 * the setters may run in any order.
 */
#include "engine/render/Camera.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/render/RenderTexture.h"

namespace engine {

Camera* Camera::main() {
  for (Camera* c : FindObjectsOfType<Camera>(false)) {
    // The scene is searched on each call, so a change of tag, enabled state or activity counts at
    // once.
    if (c->enabled() && c->gameObject()->activeInHierarchy() && c->gameObject()->CompareTag("MainCamera")) return c;
  }
  return nullptr;
}

std::vector<Camera*> Camera::allCameras(bool includeInactive) {
  std::vector<Camera*> out;
  for (Camera* c : FindObjectsOfType<Camera>(includeInactive)) {
    if (includeInactive || c->enabled()) out.push_back(c);
  }
  return out;
}

int Camera::allCamerasCount() { return static_cast<int>(allCameras(false).size()); }

void Camera::SetFieldOfView(float degrees) { fieldOfView_ = Mathf::Clamp(degrees, 0.00001f, 179.0f); }

void Camera::SetRect(const Rect& r) {
  const float x0 = Mathf::Clamp01(r.xMin()), y0 = Mathf::Clamp01(r.yMin());
  const float x1 = Mathf::Clamp01(r.xMax()), y1 = Mathf::Clamp01(r.yMax());
  // If the clamped right or top edge falls below its opposite, the rect collapses to zero size
  // there instead of turning inside out.
  rect_ = Rect::MinMaxRect(x0, y0, std::max(x0, x1), std::max(y0, y1));
}

float Camera::targetWidth() const {
  if (targetTexture_) return static_cast<float>(targetTexture_->width());
  return static_cast<float>(Screen::width());
}

float Camera::targetHeight() const {
  if (targetTexture_) return static_cast<float>(targetTexture_->height());
  return static_cast<float>(Screen::height());
}

Rect Camera::pixelRect() const {
  const float w = targetWidth(), h = targetHeight();
  return Rect(rect_.x * w, rect_.y * h, rect_.width * w, rect_.height * h);
}

int Camera::pixelWidth() const { return Mathf::RoundToInt(pixelRect().width); }
int Camera::pixelHeight() const { return Mathf::RoundToInt(pixelRect().height); }

float Camera::aspect() const {
  if (aspect_ > 0.0f) return aspect_;
  const Rect p = pixelRect();
  // A rect with no height gives 1 in place of a division by zero.
  return p.height > 0.0f ? p.width / p.height : 1.0f;
}

void Camera::Render() {
  ++renderCount_;
  if (targetTexture_) targetTexture_->RecordRender();
}

Vector3 Camera::ToLocal(const Vector3& world) const {
  const Transform* t = transform();
  return Quaternion::Inverse(t->rotation()) * (world - t->position());
}

Vector3 Camera::FromLocal(const Vector3& local) const {
  const Transform* t = transform();
  return t->position() + t->rotation() * local;
}

Vector3 Camera::WorldToViewportPoint(const Vector3& position) const {
  const Vector3 local = ToLocal(position);
  const float a = aspect();
  if (orthographic_) {
    const float halfH = orthographicSize_ != 0.0f ? orthographicSize_ : 1e-6f;
    return {0.5f + 0.5f * local.x / (halfH * a), 0.5f + 0.5f * local.y / halfH, local.z};
  }
  const float tanHalf = Mathf::Tan(fieldOfView_ * 0.5f * Mathf::Deg2Rad);
  float z = local.z;
  // A point in the camera's own plane would divide by zero, so z is pushed out to 1e-7 with its
  // sign kept. The z returned is the untouched one; when negative, the point is behind the camera
  // and x and y come out mirrored.
  if (Mathf::Abs(z) < 1e-7f) z = z < 0.0f ? -1e-7f : 1e-7f;
  // At 90 degrees and aspect 1, local (5, 0, 10) gives x = 0.5 + 0.5 * 5 / 10 = 0.75.
  return {0.5f + 0.5f * local.x / (z * tanHalf * a), 0.5f + 0.5f * local.y / (z * tanHalf), local.z};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& position) const {
  const float a = aspect();
  const float nx = (position.x - 0.5f) * 2.0f;
  const float ny = (position.y - 0.5f) * 2.0f;
  if (orthographic_) {
    return FromLocal({nx * orthographicSize_ * a, ny * orthographicSize_, position.z});
  }
  const float tanHalf = Mathf::Tan(fieldOfView_ * 0.5f * Mathf::Deg2Rad);
  // Undoes the perspective division: at 90 degrees and aspect 1, x 0.75 at z 10 gives nx 0.5 and
  // local x 5. At z 0 each viewport point lands on the camera itself.
  return FromLocal({nx * position.z * tanHalf * a, ny * position.z * tanHalf, position.z});
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& position) const {
  const Rect p = pixelRect();
  return {p.x + position.x * p.width, p.y + position.y * p.height, position.z};
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& position) const {
  const Rect p = pixelRect();
  return {p.width != 0.0f ? (position.x - p.x) / p.width : 0.0f,
          p.height != 0.0f ? (position.y - p.y) / p.height : 0.0f, position.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& position) const {
  return ViewportToScreenPoint(WorldToViewportPoint(position));
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& position) const {
  return ViewportToWorldPoint(ScreenToViewportPoint(position));
}

Ray Camera::ViewportPointToRay(const Vector3& position) const {
  // A perspective near distance of 0 would put both points below on the camera and leave the ray
  // no direction; projectionMatrix uses the same floor.
  const float nearZ = orthographic_ ? nearClipPlane_ : std::max(nearClipPlane_, 0.01f);
  const Vector3 origin = ViewportToWorldPoint({position.x, position.y, nearZ});
  if (orthographic_) return Ray(origin, transform()->forward());
  const Vector3 far = ViewportToWorldPoint({position.x, position.y, nearZ * 2.0f});
  return Ray(origin, far - origin);
}

Ray Camera::ScreenPointToRay(const Vector3& position) const {
  return ViewportPointToRay(ScreenToViewportPoint(position));
}

Matrix4x4 Camera::worldToCameraMatrix() const {
  const Transform* t = transform();
  // The transform looks along +z but the projection expects -z, so z is negated after the inverse.
  // The unit scale keeps the object's own scale out, as in ToLocal.
  const Matrix4x4 flip = Matrix4x4::Scale({1.0f, 1.0f, -1.0f});
  return flip * Matrix4x4::TRS(t->position(), t->rotation(), Vector3::one()).inverse();
}

Matrix4x4 Camera::projectionMatrix() const {
  const float a = aspect();
  if (orthographic_)
    return Matrix4x4::Ortho(-orthographicSize_ * a, orthographicSize_ * a, -orthographicSize_, orthographicSize_,
                            nearClipPlane_, farClipPlane_);
  return Matrix4x4::Perspective(fieldOfView_, a, std::max(nearClipPlane_, 0.01f), farClipPlane_);
}

}  // namespace engine
