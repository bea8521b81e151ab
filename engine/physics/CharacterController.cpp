#include "engine/physics/CharacterController.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/ControllerColliderHit.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

constexpr int kSlideIterations = 4;
constexpr int kDepenetrationIterations = 4;
constexpr float kTiny = 1e-6f;

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool SameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
bool SameBits(const Vector3& a, const Vector3& b) { return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z); }

// What touched the capsule during a move, for OnControllerColliderHit: the up pass, at most one per slide, the ground.
struct Touch {
  RaycastHit hit;
  Vector3 direction;
  float length = 0.0f;
};
using Touches = std::array<Touch, 2 + kSlideIterations>;

}  // namespace

struct CharacterController::Repeat {
  // The question: everything the passes read besides the gathered colliders.
  Vector3 motion, position, shapePosition;
  float radius = 0.0f, half = 0.0f, skin = 0.0f, stepOffset = 0.0f, slopeLimit = 0.0f;
  bool grounded = false;
  int layer = 0;
  std::vector<std::uint64_t> candidates;  // PhysicsWorld::MoveCandidatesState when the move began
  PhysicsWorld::MoveMark mark;            // read when the candidates were last known to be these
  // The outcome.
  Vector3 center;
  CollisionFlags flags = CollisionFlags::None;
  bool landed = false;
  Touches touched;
  std::size_t touchedCount = 0;
  std::array<Collider*, kDepenetrationIterations> woken{};  // the bodies the way out woke, in order
  std::size_t wokenCount = 0;
  bool valid = false;

  bool Asks(const Vector3& m, const Vector3& p, const WorldShape& s, float skinWidth, float step, float slope,
            bool onGround, int onLayer) const {
    return valid && SameBits(motion, m) && SameBits(position, p) && SameBits(shapePosition, s.position) &&
           SameBits(radius, s.radius) && SameBits(half, s.halfSegment) && SameBits(skin, skinWidth) &&
           SameBits(stepOffset, step) && SameBits(slopeLimit, slope) && grounded == onGround && layer == onLayer;
  }
};

CharacterController::CharacterController() = default;
CharacterController::~CharacterController() = default;

void CharacterController::SetHeight(float height) {
  height_ = std::max(0.0f, height);
  GeometryChanged();
}

void CharacterController::SetRadius(float radius) {
  radius_ = std::max(0.0f, radius);
  GeometryChanged();
}

void CharacterController::SetCenter(const Vector3& center) {
  center_ = center;
  GeometryChanged();
}

void CharacterController::SetSlopeLimit(float degrees) { slopeLimit_ = std::clamp(degrees, 0.0f, 180.0f); }
void CharacterController::SetStepOffset(float metres) { stepOffset_ = std::max(0.0f, metres); }
void CharacterController::SetSkinWidth(float metres) { skinWidth_ = std::max(0.0001f, metres); }
void CharacterController::SetMinMoveDistance(float metres) { minMoveDistance_ = std::max(0.0f, metres); }

Collider::WorldShape CharacterController::ComputeWorldShape() const {
  const Transform* t = transform();
  const Vector3 scale = t->lossyScale();
  WorldShape s;
  s.kind = Kind::Capsule;
  s.position = t->position() + Vector3::Scale(center_, scale);
  s.rotation = Quaternion::identity();
  s.direction = 1;
  s.radius = radius_ * std::max(std::fabs(scale.x), std::fabs(scale.z));
  const float height = std::max(height_ * std::fabs(scale.y), 2.0f * s.radius);
  s.halfSegment = std::max(0.0f, height * 0.5f - s.radius);
  return s;
}

CollisionFlags CharacterController::Move(const Vector3& motion) {
  if (IsDestroyed() || !isActiveAndEnabled()) {
    Log::Warning(fmt::format("CharacterController.Move called on the controller of '{}' while it is not active and "
                             "enabled; nothing moved.",
                             gameObject() ? gameObject()->name() : ""),
                 this);
    return CollisionFlags::None;
  }
  if (!Finite(motion)) {
    Log::Warning("CharacterController.Move: ignored a motion that is not finite.", this);
    return CollisionFlags::None;
  }
  if (motion.magnitude() < minMoveDistance_) {
    velocity_ = Vector3::zero();
    flags_ = CollisionFlags::None;
    return flags_;
  }

  PhysicsWorld& world = PhysicsWorld::Get();
  PhysicsWorld::Filter filter;
  filter.hitTriggers = false;
  filter.ignoreTree = transform();
  filter.collidingWithLayer = gameObject()->layer();
  filter.ignoredWith = this;

  const WorldShape shape = ComputeWorldShape();
  const float radius = shape.radius;
  const float half = shape.halfSegment;
  const float skin = skinWidth_;
  const Vector3 up = Vector3::up();
  const Vector3 centerOffset = shape.position - transform()->position();
  const Vector3 startCenter = shape.position;
  const float minGroundY = std::cos(std::min(slopeLimit_, 90.0f) * Mathf::Deg2Rad);
  Vector3 center = startCenter;

  // Everything the move may touch, gathered once: the passes below reach at most the motion, the step and the skin
  // beyond the capsule (the sweeps and the ledge test a little more).
  const float reach = motion.magnitude() + stepOffset_ + skin + 0.1f;
  const Bounds region(startCenter,
                      Vector3(2.0f * (radius + reach), 2.0f * (half + radius + reach), 2.0f * (radius + reach)));

  Touches touched;
  std::size_t touchedCount = 0;
  auto touch = [&](const RaycastHit& hit, const Vector3& direction, float length) {
    if (touchedCount < touched.size()) touched[touchedCount++] = Touch{hit, direction, length};
  };

  auto sweep = [&](const Vector3& from, const Vector3& dir, float distance, RaycastHit& hit) {
    return world.SweepCapsule(from - up * half, from + up * half, radius, dir, distance, hit);
  };
  // Moves `center` along unit `dir` by up to `distance`, stopping `skin` short of what it meets.
  auto moveAlong = [&](const Vector3& dir, float distance, RaycastHit& hit) -> float {
    if (distance <= kTiny) return 0.0f;
    if (!sweep(center, dir, distance + skin, hit)) {
      center += dir * distance;
      return -distance;  // negative: moved freely
    }
    // Keep `skin` between the capsule and the surface, measured along the surface normal.
    const float facing = std::max(-Vector3::Dot(dir, hit.normal), 0.1f);
    const float travel = std::clamp(hit.distance - skin / facing, 0.0f, distance);
    center += dir * travel;
    touch(hit, dir, distance);
    return travel;
  };

  // The same move from the same place among the same unchanged colliders comes out the same: take it again. When
  // nothing changed near the region since the candidates were last known, they are known without gathering them.
  thread_local std::vector<std::uint64_t> candidates;
  const bool reuse = world.repeatedMovesReused();
  const Vector3 position = transform()->position();
  const int layer = gameObject()->layer();
  const bool asked = reuse && repeat_ &&
                     repeat_->Asks(motion, position, shape, skin, stepOffset_, slopeLimit_, isGrounded_, layer);
  bool repeated = asked && world.MoveCandidatesUnchanged(repeat_->mark, region, repeat_->candidates);
  std::uint64_t gatherings = 0;
  PhysicsWorld::MoveMark mark;
  if (!repeated) {
    world.GatherMoveCandidatesFor(*this, region, filter);
    gatherings = world.moveGatherings();
    mark = world.moveMark();
    if (reuse) world.MoveCandidatesState(candidates);
    repeated = asked && repeat_->candidates == candidates;
  }
  CollisionFlags flags = CollisionFlags::None;
  bool grounded = false;
  if (repeated) {
    Repeat& r = *repeat_;
    r.mark = world.moveMark();
    for (std::size_t i = 0; i < r.wokenCount; ++i) world.WakeBodyOf(*r.woken[i]);
    center = r.center;
    flags = r.flags;
    grounded = r.landed;
    touchedCount = r.touchedCount;
    std::copy_n(r.touched.begin(), touchedCount, touched.begin());
  } else {
    std::array<Collider*, kDepenetrationIterations> woken{};
    std::size_t wokenCount = 0;
    // 0. Leave anything the capsule already overlaps.
    for (int i = 0; i < kDepenetrationIterations; ++i) {
      const auto& overlaps = world.CapsulePenetrations(center - up * half, center + up * half, radius);
      if (overlaps.empty()) break;
      const auto deepest = std::max_element(overlaps.begin(), overlaps.end(),
                                            [](const auto& a, const auto& b) { return a.depth < b.depth; });
      center += deepest->normal * (deepest->depth + 0.001f);
      if (deepest->collider) {
        world.WakeBodyOf(*deepest->collider);
        woken[wokenCount++] = deepest->collider;
      }
    }

    const float vertical = motion.y;
    Vector3 horizontal(motion.x, 0.0f, motion.z);
    const float horizontalLength = horizontal.magnitude();

    // 1. Up: the upward motion, plus the step when walking on the ground.
    const float stepUp = (isGrounded_ && horizontalLength > kTiny) ? stepOffset_ : 0.0f;
    const float upward = std::max(vertical, 0.0f);
    float stepTaken = 0.0f;
    if (upward + stepUp > kTiny) {
      RaycastHit hit;
      const float moved = moveAlong(up, upward + stepUp, hit);
      const float travelled = moved < 0.0f ? -moved : moved;
      if (moved >= 0.0f && upward > kTiny && travelled < upward + stepUp) flags |= CollisionFlags::Above;
      stepTaken = std::max(0.0f, travelled - upward);
    }

    // 2. Sideways, sliding along what it meets.
    const Vector3 beforeSide = center;
    Vector3 remaining = horizontal;
    for (int i = 0; i < kSlideIterations; ++i) {
      const float length = remaining.magnitude();
      if (length <= 1e-5f) break;
      const Vector3 dir = remaining / length;
      RaycastHit hit;
      const float moved = moveAlong(dir, length, hit);
      if (moved < 0.0f) break;
      if (hit.normal.y < minGroundY) flags |= CollisionFlags::Sides;
      Vector3 leftover = dir * (length - moved);
      Vector3 wall(hit.normal.x, 0.0f, hit.normal.z);
      if (wall.sqrMagnitude() < 1e-8f) wall = -dir;
      wall.Normalize();
      const float into = Vector3::Dot(leftover, wall);
      if (into < 0.0f) leftover -= wall * into;
      leftover.y = 0.0f;
      // Stop when the slide would turn back against the original motion.
      if (Vector3::Dot(leftover, horizontal) <= 0.0f) break;
      remaining = leftover;
    }

    // 3. Down: the downward motion, plus the step taken on the way up.
    const float down = std::max(-vertical, 0.0f) + stepTaken;
    RaycastHit groundHit;
    auto downPass = [&]() -> bool {
      if (!sweep(center, -up, down + skin, groundHit)) {
        center -= up * down;
        return false;
      }
      center -= up * std::clamp(groundHit.distance - skin, 0.0f, down);
      return true;
    };
    // Whether a raised landing must be refused: ground steeper than the slope limit, or the edge of a ledge taller
    // than the step offset. An edge gives a rounded contact normal, so the face beyond it is looked at too.
    const float startFootY = startCenter.y - half - radius;
    auto refuseClimb = [&](const RaycastHit& hit) {
      if (hit.normal.y >= minGroundY) return false;
      if (hit.point.y > startFootY + stepOffset_ + 1e-3f) return true;
      Vector3 outward(hit.point.x - center.x, 0.0f, hit.point.z - center.z);
      outward = outward.sqrMagnitude() > 1e-10f ? outward.normalized() * 0.01f : Vector3::zero();
      RaycastHit face;
      if (!world.RaycastMoveCandidates(Ray(hit.point + outward + up * 0.05f, -up), 0.1f, face)) return true;
      return face.normal.y < minGroundY;
    };
    bool onGround = downPass();
    const bool movedSideways = Vector3(center.x - beforeSide.x, 0.0f, center.z - beforeSide.z).sqrMagnitude() > 1e-10f;
    if (onGround && center.y > startCenter.y + 1e-4f && movedSideways && refuseClimb(groundHit)) {
      // Climbed onto ground that is too steep: take the sideways part back.
      center = beforeSide;
      flags |= CollisionFlags::Sides;
      onGround = downPass();
    }
    if (onGround) {
      touch(groundHit, -up, down);
      if (groundHit.normal.y > 0.0f) {
        flags |= CollisionFlags::Below;
        grounded = true;
      }
    }

    if (reuse && world.moveGatherings() == gatherings) {
      // Gathered once: the answers rest on the colliders summarised in `candidates` alone.
      if (!repeat_) repeat_ = std::make_unique<Repeat>();
      Repeat& r = *repeat_;
      r.motion = motion;
      r.position = position;
      r.shapePosition = shape.position;
      r.radius = shape.radius;
      r.half = shape.halfSegment;
      r.skin = skin;
      r.stepOffset = stepOffset_;
      r.slopeLimit = slopeLimit_;
      r.grounded = isGrounded_;
      r.layer = layer;
      r.candidates.swap(candidates);
      r.mark = mark;
      r.center = center;
      r.flags = flags;
      r.landed = grounded;
      std::copy_n(touched.begin(), touchedCount, r.touched.begin());
      r.touchedCount = touchedCount;
      r.woken = woken;
      r.wokenCount = wokenCount;
      r.valid = true;
    } else if (repeat_) {
      repeat_->valid = false;
    }
  }

  const Vector3 startPosition = transform()->position();
  // A root transform already where the move ends is left as it is: writing the same place again would only mark it
  // and everything below it changed (and wake a body on it, so one with a body is written as before).
  const Vector3 end = center - centerOffset;
  if (transform()->parent() || !SameBits(transform()->localPosition(), end) ||
      world.CarriesBody(*transform())) {
    transform()->SetPosition(end);
    world.ControllerMoved(*this);
  }

  const float dt = Time::deltaTime();
  velocity_ = dt > 0.0f ? (transform()->position() - startPosition) / dt : Vector3::zero();
  isGrounded_ = grounded;
  flags_ = flags;

  // A sleeping body the move touched wakes (the controller does not push it).
  for (std::size_t i = 0; i < touchedCount; ++i) {
    if (Collider* other = touched[i].hit.collider) world.WakeBodyOf(*other);
  }

  // Tell the components on this object what the move touched (when any of them handles it).
  if (touchedCount == 0 || !Component::AnyWantsControllerHits(*gameObject())) return flags;
  Ref<CharacterController> self(this);
  for (std::size_t i = 0; i < touchedCount; ++i) {
    if (!self) break;
    Collider* other = touched[i].hit.collider;
    if (!other || other->IsDestroyed()) continue;
    ControllerColliderHit info;
    info.controller = this;
    info.collider = other;
    info.rigidbody = other->attachedRigidbody();
    info.gameObject = other->gameObject();
    info.transform = other->transform();
    info.point = touched[i].hit.point;
    info.normal = touched[i].hit.normal;
    info.moveDirection = touched[i].direction;
    info.moveLength = touched[i].length;
    std::vector<Ref<Component>> receivers;
    for (Component* c : gameObject()->components()) receivers.emplace_back(c);
    for (auto& ref : receivers) {
      Component* c = ref.get();
      if (!c || !info.collider || info.collider->IsDestroyed()) continue;
      try {
        c->OnControllerColliderHit(info);
      } catch (...) {
        Log::CurrentException("OnControllerColliderHit", c);
      }
    }
  }
  return flags;
}

}  // namespace engine
