#pragma once
// engine::Collider: the base of every shape that takes part in physics (BoxCollider, SphereCollider, CapsuleCollider,
// MeshCollider, CharacterController). A collider is in the physics world while it is enabled on an active object and
// not destroyed; moving or re-parenting its transform moves it for the next query or step. A disabled collider is
// absent from queries and callbacks but still reports its world bounds.
#include <memory>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/math/Bounds.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Ray.h"
#include "engine/math/Vector3.h"
#include "engine/physics/PhysicsMeshData.h"

namespace engine {

class Rigidbody;
struct RaycastHit;
namespace detail {
struct ColliderEntry;
}

class Collider : public Behaviour {
 public:
  /// What kind of geometry a collider has.
  enum class Kind {
    Box = 0,      ///< an oriented box
    Sphere = 1,   ///< a sphere
    Capsule = 2,  ///< a segment swept by a sphere
    Mesh = 3      ///< a triangle mesh (no inside)
  };

  /// The collider's geometry now, in world space (what queries and the simulation use).
  struct WorldShape {
    Kind kind = Kind::Box;
    /// Centre of the shape.
    Vector3 position;
    /// Orientation (identity for an upright controller capsule).
    Quaternion rotation;
    /// Box: half the size along each local axis, scale applied.
    Vector3 halfExtents;
    /// Sphere and capsule radius, scale applied.
    float radius = 0.0f;
    /// Capsule: half the length of the inner segment (0 when the height is at most the diameter).
    float halfSegment = 0.0f;
    /// Capsule axis in local space: 0 X, 1 Y, 2 Z.
    int direction = 1;
    /// Mesh: the transform's world scale.
    Vector3 scale = Vector3::one();
    /// Mesh: the triangles in local space.
    std::shared_ptr<const PhysicsMeshData> mesh;
    /// Capsule: the world-space end points of the inner segment.
    Vector3 SegmentStart() const;
    Vector3 SegmentEnd() const;
  };

  ~Collider() override;

  /// A trigger reports overlaps (OnTriggerEnter / Stay / Exit) and does not block bodies or controllers.
  bool isTrigger() const { return isTrigger_; }
  /// Settable at run time; takes effect for the next query and step.
  void SetIsTrigger(bool value);
  /// The world-space axis-aligned box around the collider; valid while disabled or inactive.
  Bounds bounds() const;
  /// The point of the collider nearest to `position` (`position` itself when inside). A mesh has no inside: the
  /// nearest point of its surface.
  Vector3 ClosestPoint(const Vector3& position) const;
  /// The rigid body this collider moves with: the nearest Rigidbody on its object or an ancestor, or nullptr.
  Rigidbody* attachedRigidbody() const;
  /// Casts a ray against this collider alone (ignoring layers and the trigger flag); false when the collider is not
  /// in the world (disabled, inactive, destroyed) or the origin lies inside it.
  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;
  /// The geometry in world space, from the transform's current pose and scale.
  WorldShape worldShape() const { return ComputeWorldShape(); }

  std::string_view TypeName() const override { return "Collider"; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  /// Subclasses call this after changing their geometry.
  void GeometryChanged();
  /// The geometry in world space (each subclass).
  virtual WorldShape ComputeWorldShape() const = 0;

  bool isTrigger_ = false;

 private:
  friend class PhysicsWorld;
  detail::ColliderEntry* entry_ = nullptr;
};

}  // namespace engine
