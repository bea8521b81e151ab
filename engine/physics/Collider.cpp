/*
 * Registers a collider with the physics world while it is enabled and answers geometry queries
 * from a shape computed afresh on each call. A non-null entry_ is taken to mean the world holds
 * this collider, so raycasts and change notices stop early without it, while bounds and
 * closest-point queries need only the shape.
 */
#include "engine/physics/Collider.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsGeometry.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {
Vector3 Axis(int direction) {
  return direction == 0 ? Vector3::right() : (direction == 2 ? Vector3::forward() : Vector3::up());
}
}  // namespace

Vector3 Collider::WorldShape::SegmentStart() const { return position - rotation * (Axis(direction) * halfSegment); }
// With direction 2, halfSegment 0.5, no rotation and position at the origin, the ends are (0, 0,
// -0.5) and (0, 0, 0.5).
Vector3 Collider::WorldShape::SegmentEnd() const { return position + rotation * (Axis(direction) * halfSegment); }

Collider::~Collider() {
  // The world may already be gone at this point, so Find's result is checked before use.
  if (entry_) {
    if (auto* world = PhysicsWorld::Find()) world->RemoveCollider(*this);
  }
}

void Collider::OnEnable() { PhysicsWorld::Get().AddCollider(*this); }

void Collider::OnDisable() {
  if (auto* world = PhysicsWorld::Find()) world->RemoveCollider(*this);
}

void Collider::GeometryChanged() {
  if (!entry_) return;
  if (auto* world = PhysicsWorld::Find()) world->ColliderChanged(*this);
}

void Collider::SetIsTrigger(bool value) {
  if (isTrigger_ == value) return;
  isTrigger_ = value;
  GeometryChanged();
}

Bounds Collider::bounds() const { return PhysicsGeometry::ShapeBounds(ComputeWorldShape()); }

Vector3 Collider::ClosestPoint(const Vector3& position) const {
  return PhysicsGeometry::ClosestPoint(ComputeWorldShape(), position);
}

Rigidbody* Collider::attachedRigidbody() const {
  if (!gameObject()) return nullptr;
  return gameObject()->GetComponentInParent<Rigidbody>(true);
}

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
  if (!entry_ || IsDestroyed()) return false;
  return PhysicsWorld::Get().RaycastCollider(*this, ray, maxDistance, hit);
}

}  // namespace engine
