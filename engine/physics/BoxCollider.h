#pragma once
// engine::BoxCollider: an oriented box given by its centre and size in the transform's space.
#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
  ZOR_COMPONENT(BoxCollider)

 public:
  /// Centre in local space (zero by default).
  Vector3 center() const { return center_; }
  void SetCenter(const Vector3& center);
  /// Size in local space (1 m each side by default); negative values are taken as their magnitude.
  Vector3 size() const { return size_; }
  void SetSize(const Vector3& size);

  ZOR_FIELDS(isTrigger_, center_, size_)

 protected:
  WorldShape ComputeWorldShape() const override;

 private:
  Vector3 center_ = Vector3::zero();
  Vector3 size_ = Vector3::one();
};

}  // namespace engine
