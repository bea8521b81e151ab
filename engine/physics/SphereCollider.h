#pragma once
// engine::SphereCollider: a sphere given by its centre and radius in the transform's space (the radius scales by the
// largest axis of the world scale).
#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider : public Collider {
  ZOR_COMPONENT(SphereCollider)

 public:
  /// Centre in local space (zero by default).
  Vector3 center() const { return center_; }
  void SetCenter(const Vector3& center);
  /// Radius (0.5 m by default; negative values are taken as 0).
  float radius() const { return radius_; }
  void SetRadius(float radius);

  ZOR_FIELDS(isTrigger_, center_, radius_)

 protected:
  WorldShape ComputeWorldShape() const override;

 private:
  Vector3 center_ = Vector3::zero();
  float radius_ = 0.5f;
};

}  // namespace engine
