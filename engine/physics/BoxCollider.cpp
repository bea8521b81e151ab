/*
 * Turns a local centre and size into the world-space box used for collision; each setter reports
 * the change through GeometryChanged().
 */
#include "engine/physics/BoxCollider.h"

#include <cmath>

#include "engine/core/Transform.h"

namespace engine {

void BoxCollider::SetCenter(const Vector3& center) {
  center_ = center;
  GeometryChanged();
}

void BoxCollider::SetSize(const Vector3& size) {
  size_ = Vector3(std::fabs(size.x), std::fabs(size.y), std::fabs(size.z));
  GeometryChanged();
}

Collider::WorldShape BoxCollider::ComputeWorldShape() const {
  const Transform* t = transform();
  WorldShape s;
  s.kind = Kind::Box;
  s.position = t->TransformPoint(center_);
  s.rotation = t->rotation();
  const Vector3 scale = t->lossyScale();
  // Magnitudes keep mirrored scales from giving negative extents: size 2 at scale -3 gives a half
  // extent of 3.
  s.halfExtents =
      Vector3(std::fabs(size_.x * scale.x), std::fabs(size_.y * scale.y), std::fabs(size_.z * scale.z)) * 0.5f;
  return s;
}

}  // namespace engine
