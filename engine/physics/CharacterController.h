#pragma once
// engine::CharacterController: an upright capsule moved by collide-and-slide. Move(motion) runs three passes: up (the
// upward part of the motion, plus the step offset when grounded and moving sideways), sideways (sliding along what it
// touches, up to four bounces) and down (the downward part, plus the step taken on the way up). It keeps `skinWidth`
// from every surface, climbs ledges up to `stepOffset`, and refuses to climb onto ground steeper than `slopeLimit`.
// It ignores triggers and the colliders of its own object and its children, and blocks on everything else its layer
// collides with.
//
// It is itself a collider: rays and casts hit it, triggers report it, and dynamic bodies collide with it (it does
// not push them: Move treats them as obstacles). While it is disabled it is absent from queries, and Move does
// nothing (with a warning): disable it to teleport.
#include <memory>
#include <string_view>

#include "engine/physics/Collider.h"
#include "engine/physics/CollisionFlags.h"

namespace engine {

class CharacterController : public Collider {
  ZOR_COMPONENT(CharacterController)
  ZOR_DISALLOW_MULTIPLE()

 public:
  CharacterController();
  ~CharacterController() override;
  /// Moves by `motion` (world space, metres) with collision; returns what was touched. A motion shorter than
  /// minMoveDistance moves nothing and returns None.
  CollisionFlags Move(const Vector3& motion);
  /// Whether the last Move ended touching the ground.
  bool isGrounded() const { return isGrounded_; }
  /// What the last Move touched.
  CollisionFlags collisionFlags() const { return flags_; }
  /// The displacement of the last Move divided by that frame's delta time.
  Vector3 velocity() const { return velocity_; }

  /// Overall height including both caps (2 m by default; scaled by the world Y scale); at least the diameter.
  float height() const { return height_; }
  void SetHeight(float height);
  /// Radius (0.5 m by default; scaled by the larger of the world X and Z scales).
  float radius() const { return radius_; }
  void SetRadius(float radius);
  /// Centre of the capsule relative to the transform's position (zero by default), in metres scaled by the world
  /// scale; the capsule does not turn with the transform.
  Vector3 center() const { return center_; }
  void SetCenter(const Vector3& center);
  /// Steepest ground, in degrees, it walks onto (45 by default; clamped to 0..180).
  float slopeLimit() const { return slopeLimit_; }
  void SetSlopeLimit(float degrees);
  /// Tallest ledge, in metres, it steps onto (0.3 by default; at least 0).
  float stepOffset() const { return stepOffset_; }
  void SetStepOffset(float metres);
  /// Gap kept between the capsule and what it touches (0.08 by default; at least 0.0001).
  float skinWidth() const { return skinWidth_; }
  void SetSkinWidth(float metres);
  /// Motions shorter than this are ignored (0.001 by default; at least 0).
  float minMoveDistance() const { return minMoveDistance_; }
  void SetMinMoveDistance(float metres);

  ZOR_FIELDS(height_, radius_, center_, slopeLimit_, stepOffset_, skinWidth_, minMoveDistance_)

 protected:
  WorldShape ComputeWorldShape() const override;

 private:
  float height_ = 2.0f;
  float radius_ = 0.5f;
  Vector3 center_ = Vector3::zero();
  float slopeLimit_ = 45.0f;
  float stepOffset_ = 0.3f;
  float skinWidth_ = 0.08f;
  float minMoveDistance_ = 0.001f;

  bool isGrounded_ = false;
  CollisionFlags flags_ = CollisionFlags::None;
  Vector3 velocity_ = Vector3::zero();
  // The last move's question and outcome: a move that repeats it among the same unchanged colliders (a bot standing
  // still, pressed down each frame) takes the outcome again.
  struct Repeat;
  std::unique_ptr<Repeat> repeat_;
};

}  // namespace engine
