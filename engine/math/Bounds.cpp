/*
 * Grows and queries an axis-aligned box stored as centre and half-size. Growth goes through
 * SetMinMax, while queries rebuild the two corners and work on each axis separately.
 */
#include "engine/math/Bounds.h"

namespace engine {

void Bounds::SetMinMax(const Vector3& min, const Vector3& max) {
  // The centre uses the new extents, so they come first: 2 to 6 gives extents 2, centre 4.
  extents = (max - min) * 0.5f;
  center = min + extents;
}

// Grows from the present span, so a box meant to wrap only given points must start at one of them.
void Bounds::Encapsulate(const Vector3& point) { SetMinMax(Vector3::Min(min(), point), Vector3::Max(max(), point)); }

void Bounds::Encapsulate(const Bounds& other) {
  Encapsulate(other.center - other.extents);
  Encapsulate(other.center + other.extents);
}

void Bounds::Expand(float amount) {
  // Half goes to each side, so an amount of 2 adds 2 to the full size.
  const float half = amount * 0.5f;
  extents += Vector3(half, half, half);
}

void Bounds::Expand(const Vector3& amount) { extents += amount * 0.5f; }

bool Bounds::Contains(const Vector3& p) const {
  const Vector3 lo = min();
  const Vector3 hi = max();
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

bool Bounds::Intersects(const Bounds& o) const {
  const Vector3 lo = min();
  const Vector3 hi = max();
  const Vector3 olo = o.min();
  const Vector3 ohi = o.max();
  return lo.x <= ohi.x && hi.x >= olo.x && lo.y <= ohi.y && hi.y >= olo.y && lo.z <= ohi.z && hi.z >= olo.z;
}

float Bounds::SqrDistance(const Vector3& point) const {
  const Vector3 d = point - ClosestPoint(point);
  return d.sqrMagnitude();
}

Vector3 Bounds::ClosestPoint(const Vector3& p) const {
  const Vector3 lo = min();
  const Vector3 hi = max();
  // For a box from 0 to 2 on each axis, (5, 1, -3) gives (2, 1, 0), at squared distance 9 + 0 + 9
  // = 18.
  return {Mathf::Clamp(p.x, lo.x, hi.x), Mathf::Clamp(p.y, lo.y, hi.y), Mathf::Clamp(p.z, lo.z, hi.z)};
}

}  // namespace engine
