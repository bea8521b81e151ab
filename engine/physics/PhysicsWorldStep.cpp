// One simulation step: the bodies' pending forces and velocities go in, Bullet steps, the results come back to the
// components, and the step's contacts and trigger overlaps are delivered.
#include <algorithm>

#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

using namespace detail;

void PhysicsWorld::Impl::PrepareBodies(float dt) {
  for (BodyEntry* b : bodyList) {
    Rigidbody& rb = *b->rb;
    if (rb.IsDestroyed()) continue;
    if (rb.pendingRotation_) {
      rb.transform()->SetRotation(*rb.pendingRotation_);
      rb.pendingRotation_.reset();
    }
  }
  Sync(true);
  for (BodyEntry* b : bodyList) {
    Rigidbody& rb = *b->rb;
    btRigidBody& body = *b->body;
    if (rb.isKinematic()) {
      rb.pendingAcceleration_ = Vector3::zero();
      rb.pendingVelocityChange_ = Vector3::zero();
      b->preVelocity = Vector3::zero();
      continue;
    }
    const float linear = std::max(0.0f, 1.0f - rb.drag() * dt);
    const float angular = std::max(0.0f, 1.0f - rb.angularDrag() * dt);
    rb.velocity_ = rb.velocity_ * linear + rb.pendingVelocityChange_;
    rb.angularVelocity_ = rb.angularVelocity_ * angular;
    const Vector3 g = rb.useGravity() ? gravity : Vector3::zero();
    body.setLinearVelocity(ToBt(rb.velocity_));
    body.setAngularVelocity(ToBt(rb.angularVelocity_));
    body.setGravity(ToBt(g));
    body.applyCentralForce(ToBt(rb.pendingAcceleration_ * rb.mass()));
    b->preVelocity = rb.velocity_ + (g + rb.pendingAcceleration_) * dt;
    rb.pendingAcceleration_ = Vector3::zero();
    rb.pendingVelocityChange_ = Vector3::zero();
  }
}

void PhysicsWorld::Impl::WriteBackBodies() {
  for (BodyEntry* b : bodyList) {
    Rigidbody& rb = *b->rb;
    if (rb.isKinematic() || rb.IsDestroyed()) continue;
    const btRigidBody& body = *b->body;
    rb.velocity_ = FromBt(body.getLinearVelocity());
    rb.angularVelocity_ = FromBt(body.getAngularVelocity());
    const btTransform& t = body.getWorldTransform();
    rb.transform()->SetPositionAndRotation(FromBt(t.getOrigin()), FromBt(t.getRotation()).normalized());
    b->stamp = rb.transform()->changeStamp();
  }
}

void PhysicsWorld::Impl::Step(float dt) {
  if (stepping || !(dt > 0.0f)) return;
  stepping = true;
  PrepareBodies(dt);
  world.stepSimulation(dt, 0, dt);
  WriteBackBodies();
  Sync(true);
  auto nowContacts = GatherContacts();
  auto nowTriggers = GatherTriggers();
  stepping = false;
  DeliverPairs(std::move(nowContacts), std::move(nowTriggers));
}

}  // namespace engine
