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
    if (getForceUpdateAllAabbs() || object->isActive()) UpdateAabb(object);
  }
}

void DynamicsWorld::UpdateAabb(btCollisionObject* object) {
  // A collider's own object is moved by nobody but its collider (Bullet moves bodies only), and every change to its
  // pose or shape bumps its revision: at the revision of its last box update, the box updateSingleAabb would work out
  // is the one its proxy holds. The broadphase is given that box again.
  const bool collider = object->getUserIndex() == kColliderObject;
  if (collider && object->getUserIndex3() == object->getUpdateRevisionInternal()) {
    btBroadphaseProxy* proxy = object->getBroadphaseHandle();
    const btVector3 mn = proxy->m_aabbMin;
    const btVector3 mx = proxy->m_aabbMax;
    getBroadphase()->setAabb(proxy, mn, mx, getDispatcher());
    return;
  }
  updateSingleAabb(object);
  // A box too large to take leaves the proxy's as it was (and the object disabled): that one is not noted.
  if (collider && object->getBroadphaseHandle() && object->getActivationState() != DISABLE_SIMULATION) {
    object->setUserIndex3(object->getUpdateRevisionInternal());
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
    if (rb.wakeRequested_) {
      rb.wakeRequested_ = false;
      Wake(*b);
    }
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
    b->preStepPose = body.getWorldTransform();
    body.setLinearVelocity(ToBt(rb.velocity_));
    body.setAngularVelocity(ToBt(rb.angularVelocity_));
    body.setGravity(ToBt(g));
    body.applyCentralForce(ToBt(rb.pendingAcceleration_ * rb.mass()));
    // Bullet gives gravity only to the bodies awake as the step begins; one that the step wakes (a body landing on
    // it, a kinematic one meeting it) must have it too, as if it had never slept. Unwoken, it is cleared unused.
    if (body.getActivationState() == ISLAND_SLEEPING) body.applyGravity();
    b->preVelocity = rb.velocity_ + (g + rb.pendingAcceleration_) * dt;
    rb.pendingAcceleration_ = Vector3::zero();
    rb.pendingVelocityChange_ = Vector3::zero();
  }
}

namespace {

// The closest solid collider in the way of a body's swept sphere: never the body itself, only pairs the world lets
// collide, no triggers, nothing the body already touches, and no hit the motion leaves or only grazes.
struct ContinuousSweep : btCollisionWorld::ClosestConvexResultCallback {
  ContinuousSweep(btRigidBody* me, const btVector3& from, const btVector3& to, btOverlappingPairCache* pairs,
                  btDispatcher* dispatcher, btScalar allowedPenetration)
      : ClosestConvexResultCallback(from, to),
        me(me),
        pairs(pairs),
        dispatcher(dispatcher),
        allowedPenetration(allowedPenetration) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (other == me || !ClosestConvexResultCallback::needsCollision(proxy)) return false;
    if (!other->hasContactResponse() || !dispatcher->needsResponse(me, other)) return false;
    if (auto* filter = pairs->getOverlapFilterCallback();
        filter && !filter->needBroadphaseCollision(proxy, me->getBroadphaseHandle())) {
      return false;
    }
    if (btBroadphasePair* pair = pairs->findPair(me->getBroadphaseHandle(), proxy); pair && pair->m_algorithm) {
      btManifoldArray manifolds;
      pair->m_algorithm->getAllContactManifolds(manifolds);
      for (int i = 0; i < manifolds.size(); ++i) {
        if (manifolds[i]->getNumContacts() > 0) return false;
      }
    }
    return true;
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
    if (result.m_hitCollisionObject == me) return 1.0f;
    const btVector3 normal = normalInWorldSpace
                                 ? result.m_hitNormalLocal
                                 : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
    if (normal.dot(m_convexToWorld - m_convexFromWorld) >= -allowedPenetration) return 1.0f;
    return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
  }

  btRigidBody* me;
  btOverlappingPairCache* pairs;
  btDispatcher* dispatcher;
  btScalar allowedPenetration;
};

}  // namespace

void PhysicsWorld::Impl::ClampContinuousMotion() {
  // The physics library clamps only bodies of a single convex shape; every body here is a compound of its colliders,
  // so the same swept-sphere clamp is made here, from the centre of the body's shapes.
  for (BodyEntry* b : bodyList) {
    btRigidBody& body = *b->body;
    if (!b->inWorld || b->children.empty() || b->rb->isKinematic() || b->rb->IsDestroyed()) continue;
    const btScalar threshold = body.getCcdSquareMotionThreshold();
    const btTransform& from = b->preStepPose;
    const btTransform to = body.getWorldTransform();
    if (threshold <= 0.0f || (to.getOrigin() - from.getOrigin()).length2() <= threshold) continue;
    btVector3 mn, mx;
    body.getCollisionShape()->getAabb(btTransform::getIdentity(), mn, mx);
    const btVector3 centre = (mn + mx) * 0.5f;
    btTransform sweepFrom(from.getBasis(), from * centre);
    btTransform sweepTo(from.getBasis(), to * centre);
    ContinuousSweep sweep(&body, sweepFrom.getOrigin(), sweepTo.getOrigin(), broadphase.getOverlappingPairCache(),
                          &dispatcher, world.getDispatchInfo().m_allowedCcdPenetration);
    sweep.m_collisionFilterGroup = body.getBroadphaseHandle()->m_collisionFilterGroup;
    sweep.m_collisionFilterMask = body.getBroadphaseHandle()->m_collisionFilterMask;
    btSphereShape sphere(body.getCcdSweptSphereRadius());
    world.convexSweepTest(&sphere, sweepFrom, sweepTo, sweep);
    if (!sweep.hasHit() || !(sweep.m_closestHitFraction < 1.0f)) continue;
    const btVector3 origin = from.getOrigin().lerp(to.getOrigin(), sweep.m_closestHitFraction);
    const btTransform clamped(to.getBasis(), origin);
    body.setWorldTransform(clamped);
    body.setInterpolationWorldTransform(clamped);
  }
}

void PhysicsWorld::Impl::WriteBackBodies() {
  sleepers = 0;
  for (BodyEntry* b : bodyList) {
    Rigidbody& rb = *b->rb;
    if (rb.isKinematic() || rb.IsDestroyed()) continue;
    const btRigidBody& body = *b->body;
    rb.velocity_ = FromBt(body.getLinearVelocity());
    rb.angularVelocity_ = FromBt(body.getAngularVelocity());
    rb.sleeping_ = b->inWorld && body.getActivationState() == ISLAND_SLEEPING;
    if (rb.sleeping_) {
      // It rests where its last step left it, and its transform with it.
      ++sleepers;
      continue;
    }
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
  ClampContinuousMotion();
  WriteBackBodies();
  Sync();
  RestageMovedStatics();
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
