/*
 * Turns the local capsule settings into a world-space shape, with setters that limit their input
 * and then call GeometryChanged().
 */
#include "engine/physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"

namespace engine {

void CapsuleCollider::SetCenter(const Vector3& center) {
  center_ = center;
  GeometryChanged();
}

void CapsuleCollider::SetRadius(float radius) {
  radius_ = std::max(0.0f, radius);
  GeometryChanged();
}

void CapsuleCollider::SetHeight(float height) {
  height_ = std::max(0.0f, height);
  GeometryChanged();
}

void CapsuleCollider::SetDirection(int direction) {
  direction_ = std::clamp(direction, 0, 2);
  GeometryChanged();
}

Collider::WorldShape CapsuleCollider::ComputeWorldShape() const {
  const Transform* t = transform();
  WorldShape s;
  s.kind = Kind::Capsule;
  s.position = t->TransformPoint(center_);
  s.rotation = t->rotation();
  s.direction = direction_;
  const Vector3 scale = t->lossyScale();
  const float a = std::fabs(scale[direction_]);
  // The modulo picks the two axes across the capsule: for direction 1 these are 2 and 0.
  const float r = std::max(std::fabs(scale[(direction_ + 1) % 3]), std::fabs(scale[(direction_ + 2) % 3]));
  s.radius = radius_ * r;
  // Half the height minus one cap: height 2 and radius 0.5 at scale 1 give 0.5. Height 0.6 would
  // give -0.2, so it becomes 0, a sphere.
  s.halfSegment = std::max(0.0f, height_ * a * 0.5f - s.radius);
  return s;
}

}  // namespace engine
