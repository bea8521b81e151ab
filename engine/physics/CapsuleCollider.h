#pragma once
// engine::CapsuleCollider: a capsule given by its centre, radius, overall height (caps included) and axis in the
// transform's space. The height scales by the world scale along the axis, the radius by the larger of the other two.
#include "engine/physics/Collider.h"

namespace engine {

class CapsuleCollider : public Collider {
  ZOR_COMPONENT(CapsuleCollider)

 public:
  /// Centre in local space (zero by default).
  Vector3 center() const { return center_; }
  void SetCenter(const Vector3& center);
  /// Radius (0.5 m by default; negative values are taken as 0).
  float radius() const { return radius_; }
  void SetRadius(float radius);
  /// Overall height including both caps (2 m by default); a height below the diameter makes a sphere.
  float height() const { return height_; }
  void SetHeight(float height);
  /// Axis: 0 X, 1 Y (default), 2 Z; other values are clamped.
  int direction() const { return direction_; }
  void SetDirection(int direction);

  ZOR_FIELDS(isTrigger_, center_, radius_, height_, direction_)

 protected:
  WorldShape ComputeWorldShape() const override;

 private:
  Vector3 center_ = Vector3::zero();
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

}  // namespace engine
