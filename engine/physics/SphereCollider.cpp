/*
 * Holds a sphere's local centre and radius and derives its world-space shape from the transform;
 * both setters report the change through GeometryChanged.
 */
#include "engine/physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"

namespace engine {

void SphereCollider::SetCenter(const Vector3& center) {
  center_ = center;
  GeometryChanged();
}

void SphereCollider::SetRadius(float radius) {
  radius_ = std::max(0.0f, radius);
  GeometryChanged();
}

Collider::WorldShape SphereCollider::ComputeWorldShape() const {
  const Transform* t = transform();
  WorldShape s;
  s.kind = Kind::Sphere;
  s.position = t->TransformPoint(center_);
  s.rotation = t->rotation();
  const Vector3 scale = t->lossyScale();
  // Absolute values let mirrored axes count: radius 0.5 under scale (1, -3, 2) gives 1.5.
  s.radius = radius_ * std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
  return s;
}

}  // namespace engine
