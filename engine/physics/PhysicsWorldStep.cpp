// One simulation step: the bodies' pending forces and velocities go in, Bullet steps, the results come back to the
// components, and the step's contacts and trigger overlaps are delivered. Also the dynamics world's per-step passes,
// which visit only what can move.
#include <algorithm>

#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

using namespace detail;

namespace detail {

DynamicsWorld::DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                             btCollisionConfiguration* config)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config) {
  // Replace the island manager the base made with ours (the base frees only one it owns).
  if (m_ownsIslandManager) {
    m_islandManager->~btSimulationIslandManager();
    btAlignedFree(m_islandManager);
  }
  islands_.owner = this;
  m_islandManager = &islands_;
  m_ownsIslandManager = false;
}

DynamicsWorld::~DynamicsWorld() = default;

bool DynamicsWorld::IsStaticCollider(const btCollisionObject* object) {
  return object->getInternalType() == btCollisionObject::CO_COLLISION_OBJECT && object->isStaticObject();
}

void DynamicsWorld::addCollisionObject(btCollisionObject* object, int group, int mask) {
  btDiscreteDynamicsWorld::addCollisionObject(object, group, mask);
  if (IsStaticCollider(object)) {
    // What the island passes would give it in every step.
    object->setIslandTag(-1);
    object->setCompanionId(-2);
    object->setHitFraction(1.0f);
    ++staticColliders_;
    ++staticsAdded_;
  } else {
    movers_.push_back(object);  // the last in the array, so the order holds
  }
}

void DynamicsWorld::ForgetMover(btCollisionObject* object) {
  // Removal moves the array's last object into the freed slot, which may reorder the movers.
  moversInOrder_ = false;
  if (IsStaticCollider(object)) {
    --staticColliders_;
  } else {
    std::erase(movers_, object);
  }
}

void DynamicsWorld::removeCollisionObject(btCollisionObject* object) {
  if (btRigidBody::upcast(object)) {
    removeRigidBody(btRigidBody::upcast(object));
    return;
  }
  btDiscreteDynamicsWorld::removeCollisionObject(object);
  ForgetMover(object);
}

void DynamicsWorld::removeRigidBody(btRigidBody* body) {
  btDiscreteDynamicsWorld::removeRigidBody(body);
  ForgetMover(body);
}

const std::vector<btCollisionObject*>& DynamicsWorld::Movers() {
  if (!moversInOrder_) {
    std::sort(movers_.begin(), movers_.end(), [](const btCollisionObject* a, const btCollisionObject* b) {
      return a->getWorldArrayIndex() < b->getWorldArrayIndex();
    });
    moversInOrder_ = true;
  }
  return movers_;
}

void DynamicsWorld::updateAabbs() {
  // A static collider is never active; its box is updated when it is moved.
  for (btCollisionObject* object : Movers()) {
    if (getForceUpdateAllAabbs() || object->isActive()) updateSingleAabb(object);
  }
}

void DynamicsWorld::saveKinematicState(btScalar timeStep) {
  for (btCollisionObject* object : Movers()) {
    btRigidBody* body = btRigidBody::upcast(object);
    if (body && body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject()) {
      body->saveKinematicState(timeStep);
    }
  }
}

void DynamicsWorld::Islands::updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) {
  int index = 0;
  for (btCollisionObject* object : owner->Movers()) {
    if (!object->isStaticOrKinematicObject()) object->setIslandTag(index++);
    object->setCompanionId(-1);
    object->setHitFraction(1.0f);
  }
  initUnionFind(index);
  findUnions(dispatcher, world);
}

void DynamicsWorld::Islands::storeIslandActivationState(btCollisionWorld*) {
  int index = 0;
  for (btCollisionObject* object : owner->Movers()) {
    if (!object->isStaticOrKinematicObject()) {
      object->setIslandTag(getUnionFind().find(index));
      getUnionFind().getElement(index).m_sz = object->getWorldArrayIndex();
      object->setCompanionId(-1);
      ++index;
    } else {
      object->setIslandTag(-1);
      object->setCompanionId(-2);
    }
  }
}

}  // namespace detail

void PhysicsWorld::Impl::PrepareBodies(float dt) {
  for (BodyEntry* b : bodyList) {
    Rigidbody& rb = *b->rb;
    if (rb.IsDestroyed()) continue;
    if (rb.pendingRotation_) {
      rb.transform()->SetRotation(*rb.pendingRotation_);
      rb.pendingRotation_.reset();
    }
  }
  Sync();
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
  Sync();
  auto nowContacts = GatherContacts();
  auto nowTriggers = GatherTriggers();
  if (rebuildFixedSet) {
    // Both of the step's pair updates are behind: every static collider added before the step is in the fixed set.
    rebuildFixedSet = false;
    RebuildIfDeep(broadphase.m_sets[btDbvtBroadphase::FIXED_SET]);
  }
  stepping = false;
  DeliverPairs(std::move(nowContacts), std::move(nowTriggers));
}

}  // namespace engine
