#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <unordered_map>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsGeometry.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

btVector3 ToBt(const Vector3& v) { return btVector3(v.x, v.y, v.z); }
btQuaternion ToBt(const Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
Vector3 FromBt(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }
Quaternion FromBt(const btQuaternion& q) { return Quaternion(q.x(), q.y(), q.z(), q.w()); }
btTransform Pose(const Vector3& p, const Quaternion& q) { return btTransform(ToBt(q), ToBt(p)); }

// What a Bullet collision object stands for (its user index; the user pointer is the entry).
constexpr int kColliderObject = 1;
constexpr int kBodyObject = 2;

// Boxes keep a small margin so that queries see nearly sharp edges.
constexpr float kBoxMargin = 0.005f;
// Overlap tests count surfaces this close as touching.
constexpr float kTouchTolerance = 1e-4f;

float ClampDistance(float d) {
  if (!(d >= 0.0f)) return 0.0f;
  return std::min(d, Physics::kMaxQueryDistance);
}

// Delivers `fn` to every live component of `go`, catching and logging what escapes.
template <class F>
void DeliverToObject(GameObject* go, const char* what, F&& fn) {
  if (!go || go->IsDestroyed()) return;
  std::vector<Ref<Component>> targets;
  for (Component* c : go->components()) targets.emplace_back(c);
  for (auto& ref : targets) {
    Component* c = ref.get();
    if (!c) continue;
    try {
      fn(*c);
    } catch (...) {
      Log::CurrentException(what, c);
    }
  }
}

}  // namespace

namespace detail {

struct BodyEntry;

// Triangles shared by every collider that uses the same mesh data.
struct MeshShapeData {
  std::vector<btScalar> vertices;
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> array;
  std::unique_ptr<btBvhTriangleMeshShape> shape;
};

struct ColliderEntry {
  Collider* collider = nullptr;
  std::int64_t order = 0;
  bool isController = false;
  Collider::WorldShape shape;
  btTransform pose;  // world pose of the Bullet shape
  Bounds aabb;
  std::uint64_t stamp = ~std::uint64_t{0};
  std::shared_ptr<MeshShapeData> mesh;  // before btShape: a scaled mesh shape refers to it
  std::unique_ptr<btCollisionShape> btShape;
  Rigidbody* attached = nullptr;              // attachedRigidbody at the last sync
  BodyEntry* body = nullptr;                  // the body whose compound holds this collider
  std::unique_ptr<btCollisionObject> object;  // own object when not in a compound
  bool inWorld = false;
  std::size_t index = 0;
};

struct BodyEntry {
  Rigidbody* rb = nullptr;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btSphereShape> placeholder;
  std::unique_ptr<btRigidBody> body;
  std::vector<ColliderEntry*> children;
  std::uint64_t stamp = ~std::uint64_t{0};
  bool compoundDirty = true;
  bool removing = false;
  bool kinematicInWorld = false;
  bool inWorld = false;
  Vector3 preVelocity;
};

}  // namespace detail

using detail::BodyEntry;
using detail::ColliderEntry;
using detail::MeshShapeData;

struct PhysicsWorld::Impl {
  // ---- Bullet plumbing ----
  struct Dispatcher : btCollisionDispatcher {
    Impl* impl;
    Dispatcher(btCollisionConfiguration* config, Impl* owner) : btCollisionDispatcher(config), impl(owner) {}
  };
  struct PairFilter : btOverlapFilterCallback {
    Impl* impl;
    explicit PairFilter(Impl* owner) : impl(owner) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      return impl->NeedPair(static_cast<btCollisionObject*>(p0->m_clientObject),
                            static_cast<btCollisionObject*>(p1->m_clientObject));
    }
  };

  btDefaultCollisionConfiguration config;
  Dispatcher dispatcher{&config, this};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  PairFilter pairFilter{this};

  // ---- state ----
  Vector3 gravity{0.0f, -9.81f, 0.0f};
  bool queriesHitTriggers = true;
  std::array<std::uint32_t, 32> ignoreMatrix{};  // bit j of row i: layers i and j pass through each other
  std::array<std::string, 32> layerNames{};
  std::vector<ColliderEntry*> entries;  // in the world, any order
  std::vector<std::unique_ptr<ColliderEntry>> ownedEntries;
  std::unordered_map<const Rigidbody*, std::unique_ptr<BodyEntry>> bodies;
  std::vector<BodyEntry*> bodyList;  // creation order
  std::unordered_map<const PhysicsMeshData*, std::weak_ptr<MeshShapeData>> meshCache;
  bool attachmentDirty = false;
  std::unique_ptr<Transform> probe = std::make_unique<Transform>();
  // Colliders and bodies by the transform that carries them, for syncing only what moved.
  std::unordered_map<const Transform*, std::vector<ColliderEntry*>> entriesByTransform;
  std::unordered_map<const Transform*, BodyEntry*> bodyByTransform;
  std::vector<Transform*> changedScratch;
  std::uint64_t lastProbe = 0;
  bool everSynced = false;
  // Proxies added since the broadphase trees were last rebuilt top-down.
  int proxiesAdded = 0;
  bool stepping = false;

  struct PairKey {
    std::int64_t a, b;
    bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
  };
  struct ContactState {
    Ref<Collider> a, b;
    std::vector<ContactPoint> contacts;  // as seen by a (normals from b towards a)
    Vector3 velocityA, velocityB;        // before the solver
  };
  struct TriggerState {
    Ref<Collider> a, b;
  };
  std::map<PairKey, ContactState> contacts;
  std::map<PairKey, TriggerState> triggers;

  Impl() {
    world.setGravity(ToBt(gravity));
    world.setForceUpdateAllAabbs(false);
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&pairFilter);
    dispatcher.setNearCallback(&NearCallback);
    layerNames[0] = "Default";
    layerNames[1] = "TransparentFX";
    layerNames[2] = "Ignore Raycast";
    layerNames[4] = "Water";
    layerNames[5] = "UI";
  }

  ~Impl() {
    for (ColliderEntry* e : entries) {
      if (e->object && e->inWorld) world.removeCollisionObject(e->object.get());
      e->inWorld = false;
      if (e->collider) e->collider->entry_ = nullptr;
    }
    for (BodyEntry* b : bodyList) {
      if (b->inWorld) world.removeRigidBody(b->body.get());
      b->inWorld = false;
      if (b->rb) b->rb->entry_ = nullptr;
    }
  }

  // ---- classification ----
  static ColliderEntry* AsCollider(const btCollisionObject* o) {
    return o->getUserIndex() == kColliderObject ? static_cast<ColliderEntry*>(o->getUserPointer()) : nullptr;
  }
  static BodyEntry* AsBody(const btCollisionObject* o) {
    return o->getUserIndex() == kBodyObject ? static_cast<BodyEntry*>(o->getUserPointer()) : nullptr;
  }
  static bool IsDynamicBody(const btCollisionObject* o) {
    BodyEntry* b = AsBody(o);
    return b && !b->rb->isKinematic();
  }
  // Moves on its own: a body, a controller, or a collider carried by a body.
  static bool IsMover(const btCollisionObject* o) {
    if (AsBody(o)) return true;
    ColliderEntry* e = AsCollider(o);
    return e && (e->isController || e->attached);
  }
  static bool IsTriggerObject(const btCollisionObject* o) {
    ColliderEntry* e = AsCollider(o);
    return e && !e->isController && e->collider->isTrigger();
  }
  int LayerOf(const btCollisionObject* o) const {
    if (ColliderEntry* e = AsCollider(o)) return e->collider->gameObject()->layer();
    if (BodyEntry* b = AsBody(o)) return b->rb->gameObject()->layer();
    return 0;
  }
  bool LayersCollide(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return true;
    return (ignoreMatrix[static_cast<std::size_t>(a)] & (1u << b)) == 0;
  }
  bool NeedPair(const btCollisionObject* a, const btCollisionObject* b) const {
    if (!a || !b || a == b) return false;
    if (AsBody(a) && AsBody(a) == AsBody(b)) return false;
    if ((AsBody(a) && AsBody(a)->children.empty()) || (AsBody(b) && AsBody(b)->children.empty())) return false;
    const bool dynamicPair = IsDynamicBody(a) || IsDynamicBody(b);
    const bool triggerPair = (IsTriggerObject(a) || IsTriggerObject(b)) && (IsMover(a) || IsMover(b));
    if (!dynamicPair && !triggerPair) return false;
    return LayersCollide(LayerOf(a), LayerOf(b));
  }
  static bool Live(const btCollisionObject* o) {
    if (ColliderEntry* e = AsCollider(o)) return !e->collider->IsDestroyed();
    if (BodyEntry* b = AsBody(o)) return !b->rb->IsDestroyed();
    return false;
  }

  static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
    Impl* self = static_cast<Dispatcher&>(d).impl;
    auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    const bool skip = IsTriggerObject(a) || IsTriggerObject(b) || !Live(a) || !Live(b) ||
                      !self->LayersCollide(self->LayerOf(a), self->LayerOf(b)) ||
                      (AsCollider(a) && AsCollider(a)->isController && AsCollider(b) && AsCollider(b)->isController);
    if (skip) {
      if (pair.m_algorithm) {
        btManifoldArray manifolds;
        pair.m_algorithm->getAllContactManifolds(manifolds);
        for (int i = 0; i < manifolds.size(); ++i) manifolds[i]->clearManifold();
      }
      return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, d, info);
  }

  // ---- change detection ----
  std::uint64_t Probe() {
    probe->SetLocalPosition(Vector3::zero());
    return probe->changeStamp();
  }

  // ---- shapes ----
  std::shared_ptr<MeshShapeData> MeshFor(const std::shared_ptr<const PhysicsMeshData>& data, const Collider* owner) {
    if (!data) return nullptr;
    auto it = meshCache.find(data.get());
    if (it != meshCache.end()) {
      if (auto live = it->second.lock()) return live;
    }
    auto m = std::make_shared<MeshShapeData>();
    const int vc = static_cast<int>(data->vertices.size());
    m->vertices.reserve(data->vertices.size() * 3);
    for (const Vector3& v : data->vertices) {
      m->vertices.push_back(v.x);
      m->vertices.push_back(v.y);
      m->vertices.push_back(v.z);
    }
    int skipped = 0;
    for (std::size_t t = 0; t + 2 < data->indices.size(); t += 3) {
      const int i0 = data->indices[t], i1 = data->indices[t + 1], i2 = data->indices[t + 2];
      if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= vc || i1 >= vc || i2 >= vc) {
        ++skipped;
        continue;
      }
      m->indices.push_back(i0);
      m->indices.push_back(i1);
      m->indices.push_back(i2);
    }
    if (skipped > 0) {
      Log::Warning(fmt::format("MeshCollider '{}': {} triangle(s) with an index out of range were skipped.",
                               owner->gameObject()->name(), skipped),
                   owner);
    }
    if (m->indices.empty()) return nullptr;
    btIndexedMesh im;
    im.m_numTriangles = static_cast<int>(m->indices.size() / 3);
    im.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(m->indices.data());
    im.m_triangleIndexStride = 3 * sizeof(int);
    im.m_numVertices = vc;
    im.m_vertexBase = reinterpret_cast<const unsigned char*>(m->vertices.data());
    im.m_vertexStride = 3 * sizeof(btScalar);
    im.m_indexType = PHY_INTEGER;
    im.m_vertexType = PHY_FLOAT;
    m->array = std::make_unique<btTriangleIndexVertexArray>();
    m->array->addIndexedMesh(im, PHY_INTEGER);
    m->shape = std::make_unique<btBvhTriangleMeshShape>(m->array.get(), true, true);
    meshCache[data.get()] = m;
    return m;
  }

  static bool SameSize(const Collider::WorldShape& a, const Collider::WorldShape& b) {
    auto near = [](float x, float y) { return std::fabs(x - y) <= 1e-6f * std::max(1.0f, std::fabs(x)); };
    return a.kind == b.kind && near(a.halfExtents.x, b.halfExtents.x) && near(a.halfExtents.y, b.halfExtents.y) &&
           near(a.halfExtents.z, b.halfExtents.z) && near(a.radius, b.radius) && near(a.halfSegment, b.halfSegment) &&
           a.direction == b.direction && near(a.scale.x, b.scale.x) && near(a.scale.y, b.scale.y) &&
           near(a.scale.z, b.scale.z) && a.mesh == b.mesh;
  }

  std::unique_ptr<btCollisionShape> BuildShape(ColliderEntry& e) {
    const auto& s = e.shape;
    switch (s.kind) {
      case Collider::Kind::Box: {
        auto box = std::make_unique<btBoxShape>(ToBt(s.halfExtents));
        const float minHalf = std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z});
        box->setMargin(std::max(0.0f, std::min(kBoxMargin, minHalf * 0.5f)));
        return box;
      }
      case Collider::Kind::Sphere:
        return std::make_unique<btSphereShape>(std::max(s.radius, 1e-4f));
      case Collider::Kind::Capsule: {
        const float r = std::max(s.radius, 1e-4f);
        const float h = 2.0f * s.halfSegment;
        if (s.direction == 0) return std::make_unique<btCapsuleShapeX>(r, h);
        if (s.direction == 2) return std::make_unique<btCapsuleShapeZ>(r, h);
        return std::make_unique<btCapsuleShape>(r, h);
      }
      case Collider::Kind::Mesh: {
        e.mesh = MeshFor(s.mesh, e.collider);
        if (!e.mesh) return nullptr;
        if (std::fabs(s.scale.x) < 1e-7f || std::fabs(s.scale.y) < 1e-7f || std::fabs(s.scale.z) < 1e-7f)
          return nullptr;
        return std::make_unique<btScaledBvhTriangleMeshShape>(e.mesh->shape.get(), ToBt(s.scale));
      }
    }
    return nullptr;
  }

  // Takes the entry's world geometry; builds the Bullet shape when it has none. The entry must be detached from
  // Bullet whenever its shape is about to be replaced.
  void SetGeometry(ColliderEntry& e, Collider::WorldShape s) {
    e.shape = std::move(s);
    e.pose = Pose(e.shape.position, e.shape.rotation);
    e.aabb = PhysicsGeometry::ShapeBounds(e.shape);
    e.stamp = e.collider->transform()->changeStamp();
    if (!e.btShape) e.btShape = BuildShape(e);
  }

  // ---- collider objects ----
  void AttachObject(ColliderEntry& e) {
    if (!e.btShape) return;
    const bool trigger = !e.isController && e.collider->isTrigger();
    Rigidbody* rb = e.isController ? nullptr : e.collider->attachedRigidbody();
    e.attached = rb;
    BodyEntry* body = nullptr;
    if (rb && !trigger && rb->entry_) body = rb->entry_;
    if (body) {
      e.body = body;
      body->children.push_back(&e);
      if (!body->removing) RebuildCompound(*body);
      return;
    }
    e.object = std::make_unique<btCollisionObject>();
    e.object->setCollisionShape(e.btShape.get());
    e.object->setWorldTransform(e.pose);
    e.object->setUserIndex(kColliderObject);
    e.object->setUserPointer(&e);
    int flags = 0;
    const bool moving = e.isController || rb != nullptr;
    if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    flags |= moving ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    e.object->setCollisionFlags(flags);
    e.object->forceActivationState(moving ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    world.addCollisionObject(e.object.get());
    e.inWorld = true;
    ++proxiesAdded;
  }

  void DetachObject(ColliderEntry& e) {
    if (e.body) {
      auto& ch = e.body->children;
      ch.erase(std::remove(ch.begin(), ch.end(), &e), ch.end());
      // The compound must never keep a shape that is about to be freed.
      if (!e.body->removing) RebuildCompound(*e.body);
      e.body = nullptr;
    }
    if (e.object) {
      if (e.inWorld) world.removeCollisionObject(e.object.get());
      e.object.reset();
    }
    e.inWorld = false;
    e.attached = nullptr;
  }

  void Add(Collider& c) {
    if (c.entry_) return;
    auto owned = std::make_unique<ColliderEntry>();
    ColliderEntry& e = *owned;
    e.collider = &c;
    e.order = c.GetInstanceID();
    e.isController = dynamic_cast<CharacterController*>(&c) != nullptr;
    SetGeometry(e, c.worldShape());
    e.index = entries.size();
    entries.push_back(&e);
    entriesByTransform[c.transform()].push_back(&e);
    ownedEntries.push_back(std::move(owned));
    c.entry_ = &e;
    AttachObject(e);
  }

  void DropPairs(std::int64_t order) {
    std::erase_if(contacts, [order](const auto& kv) { return kv.first.a == order || kv.first.b == order; });
    std::erase_if(triggers, [order](const auto& kv) { return kv.first.a == order || kv.first.b == order; });
  }

  void Remove(Collider& c) {
    ColliderEntry* e = c.entry_;
    if (!e) return;
    DetachObject(*e);
    DropPairs(e->order);
    if (auto it = entriesByTransform.find(c.transform()); it != entriesByTransform.end()) {
      std::erase(it->second, e);
      if (it->second.empty()) entriesByTransform.erase(it);
    }
    const std::size_t i = e->index;
    entries[i] = entries.back();
    entries[i]->index = i;
    entries.pop_back();
    c.entry_ = nullptr;
    std::erase_if(ownedEntries, [e](const auto& p) { return p.get() == e; });
  }

  void Changed(Collider& c) {
    ColliderEntry* e = c.entry_;
    if (!e) return;
    DetachObject(*e);
    e->btShape.reset();
    SetGeometry(*e, c.worldShape());
    AttachObject(*e);
  }

  // ---- bodies ----
  void ApplyMass(BodyEntry& b) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    if (rb.isKinematic()) {
      body.setMassProps(0.0f, btVector3(0, 0, 0));
      body.setCollisionFlags((body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                             ~btCollisionObject::CF_STATIC_OBJECT);
    } else {
      btVector3 inertia(1, 1, 1);
      if (b.compound && b.compound->getNumChildShapes() > 0) b.compound->calculateLocalInertia(rb.mass(), inertia);
      for (int i = 0; i < 3; ++i)
        if (!(inertia[i] > 1e-9f)) inertia[i] = rb.mass() * 0.1f;
      body.setMassProps(rb.mass(), inertia);
      body.setCollisionFlags(body.getCollisionFlags() &
                             ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
    }
    body.updateInertiaTensor();
    body.setDamping(0.0f, 0.0f);
    body.forceActivationState(DISABLE_DEACTIVATION);
    // Continuous detection: sweep a sphere inside the body's smallest extent.
    if (rb.collisionDetectionMode() == CollisionDetectionMode::Continuous ||
        rb.collisionDetectionMode() == CollisionDetectionMode::ContinuousDynamic) {
      btVector3 mn, mx;
      body.getCollisionShape()->getAabb(btTransform::getIdentity(), mn, mx);
      const btVector3 ext = (mx - mn) * 0.5f;
      const float r = std::max(0.01f, std::min({ext.x(), ext.y(), ext.z()}));
      body.setCcdMotionThreshold(r * 0.5f);
      body.setCcdSweptSphereRadius(r * 0.8f);
    } else {
      body.setCcdMotionThreshold(0.0f);
      body.setCcdSweptSphereRadius(0.0f);
    }
  }

  btTransform BodyPose(const BodyEntry& b) const {
    const Transform* t = b.rb->transform();
    return Pose(t->position(), t->rotation());
  }

  void RebuildCompound(BodyEntry& b) {
    b.compoundDirty = false;
    const bool wasInWorld = b.inWorld;
    if (wasInWorld) world.removeRigidBody(b.body.get());
    b.inWorld = false;
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.children.size()));
    const btTransform inv = BodyPose(b).inverse();
    std::sort(b.children.begin(), b.children.end(),
              [](const ColliderEntry* x, const ColliderEntry* y) { return x->order < y->order; });
    for (ColliderEntry* e : b.children) compound->addChildShape(inv * e->pose, e->btShape.get());
    b.compound = std::move(compound);
    if (b.children.empty()) {
      b.body->setCollisionShape(b.placeholder.get());
    } else {
      b.body->setCollisionShape(b.compound.get());
    }
    ApplyMass(b);
    AddBodyToWorld(b);
  }

  void AddBodyToWorld(BodyEntry& b) {
    // A body without colliders is integrated but collides with nothing.
    const int mask = b.children.empty() ? 0 : btBroadphaseProxy::AllFilter;
    world.addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter, mask);
    ++proxiesAdded;
    b.body->forceActivationState(DISABLE_DEACTIVATION);
    b.inWorld = true;
    b.kinematicInWorld = b.rb->isKinematic();
  }

  void AddBody(Rigidbody& rb) {
    if (rb.entry_) return;
    auto owned = std::make_unique<BodyEntry>();
    BodyEntry& b = *owned;
    b.rb = &rb;
    b.placeholder = std::make_unique<btSphereShape>(0.01f);
    btRigidBody::btRigidBodyConstructionInfo info(rb.mass(), nullptr, b.placeholder.get(), btVector3(1, 1, 1));
    info.m_startWorldTransform = BodyPose(b);
    info.m_linearDamping = 0.0f;
    info.m_angularDamping = 0.0f;
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserIndex(kBodyObject);
    b.body->setUserPointer(&b);
    b.stamp = rb.transform()->changeStamp();
    rb.entry_ = &b;
    bodyList.push_back(&b);
    bodies.emplace(&rb, std::move(owned));
    bodyByTransform[rb.transform()] = &b;
    ApplyMass(b);
    AddBodyToWorld(b);
    // Colliders below the body now move with it.
    ReattachBelow(rb.transform());
  }

  void RemoveBody(Rigidbody& rb) {
    BodyEntry* b = rb.entry_;
    if (!b) return;
    b->removing = true;
    std::vector<ColliderEntry*> children = b->children;
    for (ColliderEntry* e : children) DetachObject(*e);
    if (b->inWorld) world.removeRigidBody(b->body.get());
    b->inWorld = false;
    rb.entry_ = nullptr;
    bodyList.erase(std::remove(bodyList.begin(), bodyList.end(), b), bodyList.end());
    bodies.erase(&rb);
    bodyByTransform.erase(rb.transform());
    ReattachBelow(rb.transform());
    // The component may still be found until it is freed; look again at the next sync.
    attachmentDirty = true;
  }

  void BodyChanged(Rigidbody& rb) {
    BodyEntry* b = rb.entry_;
    if (!b) return;
    if (b->kinematicInWorld != rb.isKinematic()) {
      if (b->inWorld) world.removeRigidBody(b->body.get());
      b->inWorld = false;
      ApplyMass(*b);
      AddBodyToWorld(*b);
      // Carried triggers and the pair filter depend on the kind of body.
      ReattachBelow(rb.transform());
    } else {
      ApplyMass(*b);
    }
  }

  void ReattachBelow(const Transform* root) {
    std::vector<ColliderEntry*> list;
    for (ColliderEntry* e : entries)
      if (e->collider->transform()->IsChildOf(root)) list.push_back(e);
    for (ColliderEntry* e : list) DetachObject(*e);
    for (ColliderEntry* e : list) AttachObject(*e);
  }

  // ---- sync ----
  void SyncEntry(ColliderEntry& e) {
    Collider::WorldShape s = e.collider->worldShape();
    const bool resized = !e.btShape || !SameSize(s, e.shape);
    Rigidbody* rb = e.isController ? nullptr : e.collider->attachedRigidbody();
    if (resized || rb != e.attached) {
      DetachObject(e);
      if (resized) e.btShape.reset();
      SetGeometry(e, std::move(s));
      AttachObject(e);
      return;
    }
    SetGeometry(e, std::move(s));
    if (e.body) {
      e.body->compoundDirty = true;
    } else if (e.object) {
      e.object->setWorldTransform(e.pose);
      e.object->setInterpolationWorldTransform(e.pose);
      if (e.inWorld) world.updateSingleAabb(e.object.get());
    }
  }

  void UpdateCompoundChildren(BodyEntry& b) {
    if (!b.compound || b.compound->getNumChildShapes() != static_cast<int>(b.children.size())) {
      RebuildCompound(b);
      return;
    }
    const btTransform inv = BodyPose(b).inverse();
    for (int i = 0; i < static_cast<int>(b.children.size()); ++i) {
      const btTransform rel = inv * b.children[static_cast<std::size_t>(i)]->pose;
      const btTransform& cur = b.compound->getChildTransform(i);
      if ((rel.getOrigin() - cur.getOrigin()).length2() > 1e-10f ||
          std::fabs(rel.getRotation().dot(cur.getRotation())) < 1.0f - 1e-7f) {
        b.compound->updateChildTransform(i, rel, false);
      }
    }
    b.compound->recalculateLocalAabb();
    if (b.inWorld) world.updateSingleAabb(b.body.get());
  }

  // Incremental insertion leaves poor trees after bulk loading (a scene build); rebuild them when many were added.
  void MaybeOptimize() {
    if (proxiesAdded < 64) return;
    const int total = world.getNumCollisionObjects();
    if (proxiesAdded * 8 < total && proxiesAdded < 1024) return;
    proxiesAdded = 0;
    broadphase.optimize();
  }

  void SyncBody(BodyEntry& b) {
    const std::uint64_t s = b.rb->transform()->changeStamp();
    if (s == b.stamp) return;
    b.stamp = s;
    const btTransform pose = BodyPose(b);
    b.body->setWorldTransform(pose);
    if (!b.rb->isKinematic()) b.body->setInterpolationWorldTransform(pose);
    b.compoundDirty = b.compoundDirty || !b.children.empty();
    if (b.inWorld) world.updateSingleAabb(b.body.get());
  }

  void Sync(bool force) {
    MaybeOptimize();
    // The transform change log names what moved since the last sync; a full pass is needed only when attachments
    // changed (or on the first sync and the step's forced sync).
    changedScratch.clear();
    Transform::TakeChangedTransforms(changedScratch);
    const bool reattach = attachmentDirty;
    const bool checkAll = force || reattach || !everSynced;
    attachmentDirty = false;
    if (checkAll) {
      for (BodyEntry* b : bodyList) SyncBody(*b);
      // Entries may be re-attached while syncing, which never adds or removes entries.
      for (std::size_t i = 0; i < entries.size(); ++i) {
        ColliderEntry& e = *entries[i];
        if (reattach || e.collider->transform()->changeStamp() != e.stamp) SyncEntry(e);
      }
    } else {
      if (changedScratch.empty()) return;
      for (Transform* t : changedScratch) {
        if (auto it = bodyByTransform.find(t); it != bodyByTransform.end()) SyncBody(*it->second);
      }
      for (Transform* t : changedScratch) {
        auto it = entriesByTransform.find(t);
        if (it == entriesByTransform.end()) continue;
        for (ColliderEntry* e : it->second)
          if (e->collider->transform()->changeStamp() != e->stamp) SyncEntry(*e);
      }
    }
    for (BodyEntry* b : bodyList) {
      if (!b->compoundDirty) continue;
      b->compoundDirty = false;
      UpdateCompoundChildren(*b);
    }
    everSynced = true;
    lastProbe = Probe();
  }

  // ---- queries: shared pieces ----
  bool Accept(const ColliderEntry& e, const Filter& f) const {
    const Collider* c = e.collider;
    if (c->IsDestroyed() || !e.btShape) return false;
    if (!f.hitTriggers && !e.isController && c->isTrigger()) return false;
    const int layer = c->gameObject()->layer();
    if (layer < 0 || layer > 31 || (static_cast<unsigned>(f.layerMask) & (1u << layer)) == 0) return false;
    if (f.collidingWithLayer >= 0 && !LayersCollide(f.collidingWithLayer, layer)) return false;
    if (f.ignoreTree && c->transform()->IsChildOf(f.ignoreTree)) return false;
    return true;
  }

  template <class F>
  static void ForEachCollider(const btCollisionObject* o, F&& fn) {
    if (ColliderEntry* e = AsCollider(o)) {
      fn(*e);
    } else if (BodyEntry* b = AsBody(o)) {
      for (ColliderEntry* e : b->children) fn(*e);
    }
  }

  struct AabbVisitor : btBroadphaseAabbCallback {
    std::function<void(const btCollisionObject*)> visit;
    bool process(const btBroadphaseProxy* proxy) override {
      visit(static_cast<const btCollisionObject*>(proxy->m_clientObject));
      return true;
    }
  };

  // Visits the collision objects whose (fattened) boxes the ray enters before `maxT`, nearest box first, in both trees
  // of the broadphase. `visit(object, maxT)` may lower maxT, which prunes what is left.
  std::vector<std::pair<const btDbvtNode*, float>> rayStack;
  template <class Visit>
  void RayTree(const Vector3& origin, const Vector3& dir, const Vector3& fat, float& maxT, Visit&& visit) {
    const btVector3 o = ToBt(origin);
    const btVector3 inv(dir.x == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir.x, dir.y == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir.y,
                        dir.z == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir.z);
    const btVector3 pad = ToBt(fat);
    auto enter = [&](const btDbvtNode* n, float limit) -> float {
      const btVector3 mn = n->volume.Mins() - pad;
      const btVector3 mx = n->volume.Maxs() + pad;
      float t0 = 0.0f, t1 = limit;
      for (int i = 0; i < 3; ++i) {
        float a = (mn[i] - o[i]) * inv[i];
        float b = (mx[i] - o[i]) * inv[i];
        if (a > b) std::swap(a, b);
        if (a > t0) t0 = a;
        if (b < t1) t1 = b;
        if (t0 > t1) return -1.0f;
      }
      return t0;
    };
    for (const btDbvt& tree : broadphase.m_sets) {
      if (!tree.m_root) continue;
      rayStack.clear();
      const float t = enter(tree.m_root, maxT);
      if (t >= 0.0f) rayStack.emplace_back(tree.m_root, t);
      while (!rayStack.empty()) {
        const auto [node, tEnter] = rayStack.back();
        rayStack.pop_back();
        if (tEnter > maxT) continue;
        if (node->isleaf()) {
          visit(static_cast<const btCollisionObject*>(static_cast<btDbvtProxy*>(node->data)->m_clientObject), maxT);
          continue;
        }
        const float ta = enter(node->childs[0], maxT);
        const float tb = enter(node->childs[1], maxT);
        // Push the farther child first so that the nearer one is visited next.
        if (ta >= 0.0f && tb >= 0.0f) {
          if (ta <= tb) {
            rayStack.emplace_back(node->childs[1], tb);
            rayStack.emplace_back(node->childs[0], ta);
          } else {
            rayStack.emplace_back(node->childs[0], ta);
            rayStack.emplace_back(node->childs[1], tb);
          }
        } else if (ta >= 0.0f) {
          rayStack.emplace_back(node->childs[0], ta);
        } else if (tb >= 0.0f) {
          rayStack.emplace_back(node->childs[1], tb);
        }
      }
    }
  }

  // Ray against one collider; false when it misses or the origin lies inside.
  bool RayEntry(ColliderEntry& e, const Vector3& origin, const Vector3& dir, float maxDistance, float& t,
                Vector3& normal) {
    if (e.shape.kind != Collider::Kind::Mesh) {
      return PhysicsGeometry::RaySolid(e.shape, origin, dir, maxDistance, t, normal);
    }
    if (!e.btShape) return false;
    // Clip the ray to the mesh's box for precision.
    float t0, t1;
    const Vector3 pad(0.01f, 0.01f, 0.01f);
    if (!PhysicsGeometry::RayAabb(origin, dir, e.aabb.min() - pad, e.aabb.max() + pad, t0, t1)) return false;
    t0 = std::max(t0, 0.0f);
    t1 = std::min(t1, maxDistance);
    if (t0 > t1) return false;
    const btVector3 from = ToBt(origin + dir * t0);
    const btVector3 to = ToBt(origin + dir * t1);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    btCollisionObject* holder = e.object ? e.object.get() : (e.body ? e.body->body.get() : nullptr);
    if (!holder) return false;
    btTransform fromT(btQuaternion::getIdentity(), from), toT(btQuaternion::getIdentity(), to);
    btCollisionWorld::rayTestSingle(fromT, toT, holder, e.btShape.get(), e.pose, cb);
    if (!cb.hasHit()) return false;
    t = t0 + cb.m_closestHitFraction * (t1 - t0);
    normal = FromBt(cb.m_hitNormalWorld).normalized();
    if (Vector3::Dot(normal, dir) > 0.0f) normal = -normal;
    return true;
  }

  static RaycastHit MakeHit(ColliderEntry& e, const Vector3& point, const Vector3& normal, float distance) {
    RaycastHit h;
    h.point = point;
    h.normal = normal;
    h.distance = distance;
    h.collider = e.collider;
    h.rigidbody = e.isController ? nullptr : e.attached;  // current: every query syncs first
    h.transform = h.rigidbody ? h.rigidbody->transform() : e.collider->transform();
    return h;
  }

  static void SortHits(std::vector<RaycastHit>& hits) {
    std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
      if (a.distance != b.distance) return a.distance < b.distance;
      return a.collider->GetInstanceID() < b.collider->GetInstanceID();
    });
  }

  // ---- convex tests (GJK) ----
  struct QueryShape {
    std::unique_ptr<btConvexShape> shape;
    btQuaternion rotation = btQuaternion::getIdentity();
    Vector3 halfAabb;  // half size of the shape's box
    btTransform At(const Vector3& center) const { return btTransform(rotation, ToBt(center)); }
  };

  static QueryShape MakeQueryShape(const Vector3& p0, const Vector3& p1, float radius) {
    QueryShape q;
    const Vector3 axis = p1 - p0;
    const float len = axis.magnitude();
    const float r = std::max(radius, 1e-4f);
    if (len < 1e-6f) {
      q.shape = std::make_unique<btSphereShape>(r);
      q.halfAabb = Vector3(r, r, r);
    } else {
      q.shape = std::make_unique<btCapsuleShape>(r, len);
      q.rotation = ToBt(Quaternion::FromToRotation(Vector3::up(), axis));
      const Vector3 h = axis * 0.5f;
      q.halfAabb = Vector3(std::fabs(h.x) + r, std::fabs(h.y) + r, std::fabs(h.z) + r);
    }
    return q;
  }

  struct Separation {
    bool valid = false;
    float distance = BT_LARGE_FLOAT;  // negative when overlapping
    btVector3 normal{0, 1, 0};        // from the collider towards the query shape
    btVector3 point{0, 0, 0};         // on the collider
  };

  static Separation ConvexPair(const btConvexShape* a, const btTransform& ta, const btConvexShape* b,
                               const btTransform& tb) {
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver epa;
    btGjkPairDetector gjk(a, b, &simplex, &epa);
    btGjkPairDetector::ClosestPointInput input;
    input.m_transformA = ta;
    input.m_transformB = tb;
    btPointCollector out;
    gjk.getClosestPoints(input, out, nullptr);
    Separation s;
    if (!out.m_hasResult) return s;
    s.valid = true;
    s.distance = out.m_distance;
    s.normal = out.m_normalOnBInWorld;
    s.point = out.m_pointInWorld;
    return s;
  }

  struct TriangleSeparation : btTriangleCallback {
    const btConvexShape* query;
    btTransform queryPose;
    btTransform meshPose;
    Separation best;
    void processTriangle(btVector3* tri, int, int) override {
      btTriangleShape t(tri[0], tri[1], tri[2]);
      t.setMargin(0.0f);
      Separation s = ConvexPair(query, queryPose, &t, meshPose);
      if (s.valid && s.distance < best.distance) best = s;
    }
  };

  // Distance from the query shape at `pose` to the collider (negative when overlapping).
  Separation SeparationTo(const ColliderEntry& e, const QueryShape& q, const btTransform& pose) const {
    if (!e.btShape) return {};
    if (e.shape.kind != Collider::Kind::Mesh) {
      return ConvexPair(q.shape.get(), pose, static_cast<const btConvexShape*>(e.btShape.get()), e.pose);
    }
    auto* mesh = static_cast<const btConcaveShape*>(e.btShape.get());
    TriangleSeparation cb;
    cb.query = q.shape.get();
    cb.queryPose = pose;
    cb.meshPose = e.pose;
    btVector3 mn, mx;
    q.shape->getAabb(e.pose.inverse() * pose, mn, mx);
    const btVector3 pad(0.01f, 0.01f, 0.01f);
    mesh->processAllTriangles(&cb, mn - pad, mx + pad);
    return cb.best;
  }

  struct CastResult : btCollisionWorld::ConvexResultCallback {
    btVector3 normal{0, 1, 0};
    btVector3 point{0, 0, 0};
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
      if (r.m_hitFraction <= m_closestHitFraction) {
        m_closestHitFraction = r.m_hitFraction;
        normal = r.m_hitNormalLocal;
        point = r.m_hitPointLocal;
      }
      return m_closestHitFraction;
    }
  };

  enum class StartInside { Skip, ReportAtZero, BlockIfDeeper };

  // Casts the query shape from `origin` along unit `dir` up to `maxDistance` against one collider.
  bool CastEntry(ColliderEntry& e, const QueryShape& q, const Vector3& origin, const Vector3& dir, float maxDistance,
                 StartInside mode, RaycastHit& out) {
    if (!e.btShape) return false;
    const Vector3 pad = q.halfAabb + Vector3(0.02f, 0.02f, 0.02f);
    float t0, t1;
    if (!PhysicsGeometry::RayAabb(origin, dir, e.aabb.min() - pad, e.aabb.max() + pad, t0, t1)) return false;
    if (t1 < 0.0f || t0 > maxDistance) return false;
    if (t0 > 0.0f) {
      // It starts clear of this collider's box: begin the cast just before it, for precision.
      t0 = std::max(0.0f, t0 - 0.02f);
    } else {
      t0 = 0.0f;
      // Bullet's cast itself blocks at 0 a shape that starts inside and moves deeper, and passes one moving out.
      if (mode != StartInside::BlockIfDeeper) {
        const Separation start = SeparationTo(e, q, q.At(origin));
        if (start.valid && start.distance <= kTouchTolerance) {
          if (mode == StartInside::Skip) return false;
          out = MakeHit(e, Vector3::zero(), -dir, 0.0f);
          return true;
        }
      }
    }
    t1 = std::min(t1, maxDistance);
    if (t1 <= t0) return false;
    CastResult cb;
    const btTransform from = q.At(origin + dir * t0);
    const btTransform to = q.At(origin + dir * t1);
    btCollisionObject* holder = e.object ? e.object.get() : (e.body ? e.body->body.get() : nullptr);
    if (!holder) return false;
    btCollisionWorld::objectQuerySingle(q.shape.get(), from, to, holder, e.btShape.get(), e.pose, cb, 0.0f);
    if (!cb.hasHit()) return false;
    const float distance = t0 + cb.m_closestHitFraction * (t1 - t0);
    if (distance > maxDistance) return false;
    Vector3 n = FromBt(cb.normal).normalized();
    if (Vector3::Dot(n, dir) > 0.0f) n = -n;
    out = MakeHit(e, FromBt(cb.point), n, distance);
    return true;
  }

  // ---- queries ----
  bool RaycastClosest(const Ray& ray, float maxDistance, const Filter& f, RaycastHit& hit) {
    Sync(false);
    const float len = ClampDistance(maxDistance);
    const Vector3 dir = ray.direction;
    if (dir.sqrMagnitude() < 0.5f) return false;
    bool found = false;
    float best = len;
    std::int64_t bestOrder = 0;
    ColliderEntry* bestEntry = nullptr;
    Vector3 bestNormal;
    float reach = len;
    RayTree(ray.origin, dir, Vector3::zero(), reach, [&](const btCollisionObject* o, float& maxT) {
      ForEachCollider(o, [&](ColliderEntry& e) {
        if (!Accept(e, f)) return;
        float t;
        Vector3 n;
        if (!RayEntry(e, ray.origin, dir, best, t, n)) return;
        if (!found || t < best || (t == best && e.order < bestOrder)) {
          found = true;
          best = t;
          bestOrder = e.order;
          bestEntry = &e;
          bestNormal = n;
        }
      });
      // Boxes entered beyond the best hit cannot hold a nearer one (ties are kept for creation order).
      maxT = best;
    });
    if (!found) return false;
    hit = MakeHit(*bestEntry, ray.origin + dir * best, bestNormal, best);
    return true;
  }

  void RaycastAll(const Ray& ray, float maxDistance, const Filter& f, std::vector<RaycastHit>& out) {
    Sync(false);
    out.clear();
    const float len = ClampDistance(maxDistance);
    const Vector3 dir = ray.direction;
    if (dir.sqrMagnitude() < 0.5f) return;
    float reach = len;
    RayTree(ray.origin, dir, Vector3::zero(), reach, [&](const btCollisionObject* o, float&) {
      ForEachCollider(o, [&](ColliderEntry& e) {
        if (!Accept(e, f)) return;
        float t;
        Vector3 n;
        if (RayEntry(e, ray.origin, dir, len, t, n)) out.push_back(MakeHit(e, ray.origin + dir * t, n, t));
      });
    });
    SortHits(out);
  }

  void Cast(const Vector3& p0, const Vector3& p1, float radius, const Vector3& direction, float maxDistance,
            const Filter& f, StartInside mode, bool closestOnly, std::vector<RaycastHit>& out) {
    Sync(false);
    out.clear();
    if (!(radius >= 0.0f)) return;
    const Vector3 dir = direction.normalized();
    if (dir.sqrMagnitude() < 0.5f) return;
    const float len = ClampDistance(maxDistance);
    const QueryShape q = MakeQueryShape(p0, p1, radius);
    const Vector3 origin = (p0 + p1) * 0.5f;
    RaycastHit best;
    bool found = false;
    float reach = len;
    RayTree(origin, dir, q.halfAabb, reach, [&](const btCollisionObject* o, float& maxT) {
      ForEachCollider(o, [&](ColliderEntry& e) {
        if (!Accept(e, f)) return;
        RaycastHit h;
        if (!CastEntry(e, q, origin, dir, len, mode, h)) return;
        if (closestOnly) {
          if (!found || h.distance < best.distance ||
              (h.distance == best.distance && h.collider->GetInstanceID() < best.collider->GetInstanceID())) {
            best = h;
            found = true;
          }
        } else {
          out.push_back(h);
        }
      });
      if (closestOnly && found) maxT = best.distance;
    });
    if (closestOnly) {
      if (found) out.push_back(best);
      return;
    }
    SortHits(out);
  }

  void Overlap(const Vector3& p0, const Vector3& p1, float radius, const Filter& f, std::vector<Collider*>& out,
               std::size_t limit) {
    Sync(false);
    out.clear();
    if (!(radius >= 0.0f) || limit == 0) return;
    const QueryShape q = MakeQueryShape(p0, p1, radius);
    const Vector3 center = (p0 + p1) * 0.5f;
    const btTransform pose = q.At(center);
    const Bounds box(center, q.halfAabb * 2.0f);
    std::vector<ColliderEntry*> found;
    AabbVisitor cb;
    cb.visit = [&](const btCollisionObject* o) {
      ForEachCollider(o, [&](ColliderEntry& e) {
        if (!Accept(e, f) || !e.aabb.Intersects(box)) return;
        const Separation s = SeparationTo(e, q, pose);
        if (s.valid && s.distance <= kTouchTolerance) found.push_back(&e);
      });
    };
    broadphase.aabbTest(ToBt(box.min()), ToBt(box.max()), cb);
    std::sort(found.begin(), found.end(),
              [](const ColliderEntry* a, const ColliderEntry* b) { return a->order < b->order; });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (ColliderEntry* e : found) {
      if (out.size() >= limit) break;
      out.push_back(e->collider);
    }
  }

  void Penetrations(const Vector3& p0, const Vector3& p1, float radius, const Filter& f,
                    std::vector<Penetration>& out) {
    Sync(false);
    out.clear();
    const QueryShape q = MakeQueryShape(p0, p1, radius);
    const Vector3 center = (p0 + p1) * 0.5f;
    const btTransform pose = q.At(center);
    const Bounds box(center, q.halfAabb * 2.0f);
    AabbVisitor cb;
    cb.visit = [&](const btCollisionObject* o) {
      ForEachCollider(o, [&](ColliderEntry& e) {
        if (!Accept(e, f) || !e.aabb.Intersects(box)) return;
        const Separation s = SeparationTo(e, q, pose);
        if (!s.valid || s.distance >= 0.0f) return;
        Penetration p;
        p.collider = e.collider;
        p.normal = FromBt(s.normal).normalized();
        p.depth = -s.distance;
        if (p.normal.sqrMagnitude() < 0.5f) return;
        out.push_back(p);
      });
    };
    broadphase.aabbTest(ToBt(box.min()), ToBt(box.max()), cb);
    std::sort(out.begin(), out.end(), [](const Penetration& a, const Penetration& b) {
      return a.collider->GetInstanceID() < b.collider->GetInstanceID();
    });
  }

  // ---- stepping ----
  void PrepareBodies(float dt) {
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

  void WriteBackBodies() {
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

  ColliderEntry* ResolveContact(const btCollisionObject* o, int index) const {
    if (ColliderEntry* e = AsCollider(o)) return e;
    if (BodyEntry* b = AsBody(o)) {
      if (b->children.empty()) return nullptr;
      if (index >= 0 && index < static_cast<int>(b->children.size()))
        return b->children[static_cast<std::size_t>(index)];
      return b->children.front();
    }
    return nullptr;
  }

  Vector3 VelocityOf(const btCollisionObject* o) const {
    if (BodyEntry* b = AsBody(o)) {
      if (!b->rb->isKinematic()) return b->preVelocity;
      return FromBt(b->body->getLinearVelocity());
    }
    return Vector3::zero();
  }

  std::map<PairKey, ContactState> GatherContacts() {
    std::map<PairKey, ContactState> now;
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
      btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      if (m->getNumContacts() == 0) continue;
      const btCollisionObject* oa = m->getBody0();
      const btCollisionObject* ob = m->getBody1();
      if (!IsDynamicBody(oa) && !IsDynamicBody(ob)) continue;
      for (int p = 0; p < m->getNumContacts(); ++p) {
        const btManifoldPoint& pt = m->getContactPoint(p);
        ColliderEntry* ca = ResolveContact(oa, pt.m_index0);
        ColliderEntry* cb = ResolveContact(ob, pt.m_index1);
        if (!ca || !cb || ca == cb || ca->isController || cb->isController) continue;
        if (ca->collider->IsDestroyed() || cb->collider->IsDestroyed()) continue;
        const bool swap = cb->order < ca->order;
        ColliderEntry* first = swap ? cb : ca;
        ColliderEntry* second = swap ? ca : cb;
        auto [it, inserted] = now.try_emplace(PairKey{first->order, second->order});
        ContactState& st = it->second;
        if (inserted) {
          st.a = Ref<Collider>(first->collider);
          st.b = Ref<Collider>(second->collider);
          st.velocityA = VelocityOf(swap ? ob : oa);
          st.velocityB = VelocityOf(swap ? oa : ob);
        }
        // normalWorldOnB points from body1 towards body0; "a" sees normals from b towards a.
        Vector3 normal = FromBt(pt.m_normalWorldOnB);
        if (swap) normal = -normal;
        ContactPoint cp;
        cp.point = (FromBt(pt.getPositionWorldOnA()) + FromBt(pt.getPositionWorldOnB())) * 0.5f;
        cp.normal = normal;
        cp.separation = pt.getDistance();
        cp.thisCollider = first->collider;
        cp.otherCollider = second->collider;
        st.contacts.push_back(cp);
      }
    }
    return now;
  }

  bool TriggerRule(const ColliderEntry& a, const ColliderEntry& b) const {
    const bool ta = !a.isController && a.collider->isTrigger();
    const bool tb = !b.isController && b.collider->isTrigger();
    if (!ta && !tb) return false;
    const bool ma = a.isController || a.attached;
    const bool mb = b.isController || b.attached;
    if (!ma && !mb) return false;
    return LayersCollide(a.collider->gameObject()->layer(), b.collider->gameObject()->layer());
  }

  bool EntriesOverlap(const ColliderEntry& a, const ColliderEntry& b) const {
    if (!a.btShape || !b.btShape || !a.aabb.Intersects(b.aabb)) return false;
    const ColliderEntry* convex = &a;
    const ColliderEntry* other = &b;
    if (convex->shape.kind == Collider::Kind::Mesh) std::swap(convex, other);
    if (convex->shape.kind == Collider::Kind::Mesh) return false;  // two meshes never overlap
    const auto* cs = static_cast<const btConvexShape*>(convex->btShape.get());
    Separation s;
    if (other->shape.kind != Collider::Kind::Mesh) {
      s = ConvexPair(cs, convex->pose, static_cast<const btConvexShape*>(other->btShape.get()), other->pose);
    } else {
      TriangleSeparation cb;
      cb.query = cs;
      cb.queryPose = convex->pose;
      cb.meshPose = other->pose;
      btVector3 mn, mx;
      cs->getAabb(other->pose.inverse() * convex->pose, mn, mx);
      static_cast<const btConcaveShape*>(other->btShape.get())->processAllTriangles(&cb, mn, mx);
      s = cb.best;
    }
    return s.valid && s.distance <= kTouchTolerance;
  }

  std::map<PairKey, TriggerState> GatherTriggers() {
    std::map<PairKey, TriggerState> now;
    world.updateAabbs();
    broadphase.calculateOverlappingPairs(&dispatcher);
    btBroadphasePairArray& pairs = broadphase.getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
      const auto* oa = static_cast<const btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
      const auto* ob = static_cast<const btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
      if (!IsTriggerObject(oa) && !IsTriggerObject(ob)) continue;
      ForEachCollider(oa, [&](ColliderEntry& a) {
        ForEachCollider(ob, [&](ColliderEntry& b) {
          if (a.collider->IsDestroyed() || b.collider->IsDestroyed()) return;
          if (!TriggerRule(a, b) || !EntriesOverlap(a, b)) return;
          ColliderEntry* first = a.order < b.order ? &a : &b;
          ColliderEntry* second = first == &a ? &b : &a;
          auto [it, inserted] = now.try_emplace(PairKey{first->order, second->order});
          if (inserted) {
            it->second.a = Ref<Collider>(first->collider);
            it->second.b = Ref<Collider>(second->collider);
          }
        });
      });
    }
    return now;
  }

  // ---- callbacks ----
  static Collision MakeCollision(Collider* self, Collider* other, const Vector3& selfVelocity,
                                 const Vector3& otherVelocity, const std::vector<ContactPoint>* contacts, bool flip) {
    Collision c;
    c.collider = other;
    c.rigidbody = other->attachedRigidbody();
    c.transform = c.rigidbody ? c.rigidbody->transform() : other->transform();
    c.gameObject = other->gameObject();
    c.relativeVelocity = otherVelocity - selfVelocity;
    if (contacts) {
      c.contacts = *contacts;
      for (ContactPoint& p : c.contacts) {
        if (flip) p.normal = -p.normal;
        p.thisCollider = self;
        p.otherCollider = other;
      }
    }
    return c;
  }

  // The objects a collider's callbacks go to: its own and its rigid body's.
  static void ForEachReceiver(Collider* c, const std::function<void(GameObject*)>& fn) {
    GameObject* own = c->gameObject();
    fn(own);
    if (Rigidbody* rb = c->attachedRigidbody()) {
      if (rb->gameObject() != own) fn(rb->gameObject());
    }
  }

  enum class Phase { Enter, Stay, Exit };

  static void SendCollision(Phase phase, const ContactState& st) {
    for (int side = 0; side < 2; ++side) {
      Collider* self = side == 0 ? st.a.get() : st.b.get();
      Collider* other = side == 0 ? st.b.get() : st.a.get();
      if (!self || !other) return;
      const Collision col =
          MakeCollision(self, other, side == 0 ? st.velocityA : st.velocityB, side == 0 ? st.velocityB : st.velocityA,
                        phase == Phase::Exit ? nullptr : &st.contacts, side == 1);
      ForEachReceiver(self, [&](GameObject* go) {
        const char* what = phase == Phase::Enter  ? "OnCollisionEnter"
                           : phase == Phase::Stay ? "OnCollisionStay"
                                                  : "OnCollisionExit";
        DeliverToObject(go, what, [&](Component& comp) {
          if (phase == Phase::Enter)
            comp.OnCollisionEnter(col);
          else if (phase == Phase::Stay)
            comp.OnCollisionStay(col);
          else
            comp.OnCollisionExit(col);
        });
      });
    }
  }

  static void SendTrigger(Phase phase, const TriggerState& st) {
    for (int side = 0; side < 2; ++side) {
      Collider* self = side == 0 ? st.a.get() : st.b.get();
      Collider* other = side == 0 ? st.b.get() : st.a.get();
      if (!self || !other) return;
      ForEachReceiver(self, [&](GameObject* go) {
        const char* what = phase == Phase::Enter  ? "OnTriggerEnter"
                           : phase == Phase::Stay ? "OnTriggerStay"
                                                  : "OnTriggerExit";
        DeliverToObject(go, what, [&](Component& comp) {
          Collider* o = side == 0 ? st.b.get() : st.a.get();
          if (!o) return;
          if (phase == Phase::Enter)
            comp.OnTriggerEnter(*o);
          else if (phase == Phase::Stay)
            comp.OnTriggerStay(*o);
          else
            comp.OnTriggerExit(*o);
        });
      });
    }
  }

  template <class State, class Send>
  void Dispatch(std::map<PairKey, State>& previous, std::map<PairKey, State> now, Send send) {
    std::vector<std::pair<Phase, State>> events;
    for (auto& [key, st] : previous) {
      if (now.count(key)) continue;
      if (!st.a || !st.b) continue;  // a side was destroyed: it left without an exit
      if (!st.a->entry_ || !st.b->entry_) continue;
      events.emplace_back(Phase::Exit, st);
    }
    for (auto& [key, st] : now) events.emplace_back(previous.count(key) ? Phase::Stay : Phase::Enter, st);
    // Exits first, then enters, then stays; each in pair order.
    std::stable_sort(events.begin(), events.end(), [](const auto& x, const auto& y) {
      auto rank = [](Phase p) { return p == Phase::Exit ? 0 : (p == Phase::Enter ? 1 : 2); };
      return rank(x.first) < rank(y.first);
    });
    previous = std::move(now);
    for (auto& [phase, st] : events) {
      if (!st.a || !st.b) continue;
      send(phase, st);
    }
  }

  void Step(float dt) {
    if (stepping || !(dt > 0.0f)) return;
    stepping = true;
    PrepareBodies(dt);
    world.stepSimulation(dt, 0, dt);
    WriteBackBodies();
    Sync(true);
    auto nowContacts = GatherContacts();
    auto nowTriggers = GatherTriggers();
    stepping = false;
    Dispatch(triggers, std::move(nowTriggers), [](Phase p, const TriggerState& st) { SendTrigger(p, st); });
    Dispatch(contacts, std::move(nowContacts), [](Phase p, const ContactState& st) { SendCollision(p, st); });
  }
};

// ---------------------------------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
  if (auto* app = Application::Current()) {
    app->AddFrameHook(FramePhase::Physics, [this] { Step(Time::fixedDeltaTime()); });
  }
}

PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::Get() { return Application::Current()->Service<PhysicsWorld>(); }

PhysicsWorld* PhysicsWorld::Find() {
  auto* app = Application::Current();
  return app ? app->FindService<PhysicsWorld>() : nullptr;
}

Vector3 PhysicsWorld::gravity() const { return impl_->gravity; }
void PhysicsWorld::SetGravity(const Vector3& gravity) {
  impl_->gravity = gravity;
  impl_->world.setGravity(ToBt(gravity));
}
bool PhysicsWorld::queriesHitTriggers() const { return impl_->queriesHitTriggers; }
void PhysicsWorld::SetQueriesHitTriggers(bool value) { impl_->queriesHitTriggers = value; }

void PhysicsWorld::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
  if (layer1 < 0 || layer1 > 31 || layer2 < 0 || layer2 > 31) {
    Log::Warning(fmt::format("IgnoreLayerCollision: layers must be 0-31 (got {} and {}).", layer1, layer2));
    return;
  }
  auto set = [&](int a, int b) {
    auto& row = impl_->ignoreMatrix[static_cast<std::size_t>(a)];
    row = ignore ? (row | (1u << b)) : (row & ~(1u << b));
  };
  set(layer1, layer2);
  set(layer2, layer1);
}

bool PhysicsWorld::GetIgnoreLayerCollision(int layer1, int layer2) const {
  if (layer1 < 0 || layer1 > 31 || layer2 < 0 || layer2 > 31) return false;
  return !impl_->LayersCollide(layer1, layer2);
}

std::string PhysicsWorld::LayerName(int layer) const {
  if (layer < 0 || layer > 31) return {};
  return impl_->layerNames[static_cast<std::size_t>(layer)];
}

void PhysicsWorld::SetLayerName(int layer, std::string name) {
  if (layer < 0 || layer > 31) {
    Log::Warning(fmt::format("SetLayerName: layer {} is not in 0-31.", layer));
    return;
  }
  impl_->layerNames[static_cast<std::size_t>(layer)] = std::move(name);
}

int PhysicsWorld::NameToLayer(std::string_view name) const {
  if (name.empty()) return -1;
  for (int i = 0; i < 32; ++i)
    if (impl_->layerNames[static_cast<std::size_t>(i)] == name) return i;
  return -1;
}

void PhysicsWorld::Step(float dt) { impl_->Step(dt); }
void PhysicsWorld::SyncTransforms() { impl_->Sync(false); }

bool PhysicsWorld::RaycastClosest(const Ray& ray, float maxDistance, const Filter& filter, RaycastHit& hit) {
  return impl_->RaycastClosest(ray, maxDistance, filter, hit);
}

void PhysicsWorld::RaycastAll(const Ray& ray, float maxDistance, const Filter& filter, std::vector<RaycastHit>& out) {
  impl_->RaycastAll(ray, maxDistance, filter, out);
}

bool PhysicsWorld::CastClosest(const Vector3& point0, const Vector3& point1, float radius, const Vector3& direction,
                               float maxDistance, const Filter& filter, RaycastHit& hit) {
  std::vector<RaycastHit> out;
  impl_->Cast(point0, point1, radius, direction, maxDistance, filter, Impl::StartInside::Skip, true, out);
  if (out.empty()) return false;
  hit = out.front();
  return true;
}

void PhysicsWorld::CastAll(const Vector3& point0, const Vector3& point1, float radius, const Vector3& direction,
                           float maxDistance, const Filter& filter, std::vector<RaycastHit>& out) {
  impl_->Cast(point0, point1, radius, direction, maxDistance, filter, Impl::StartInside::ReportAtZero, false, out);
}

void PhysicsWorld::Overlap(const Vector3& point0, const Vector3& point1, float radius, const Filter& filter,
                           std::vector<Collider*>& out, std::size_t limit) {
  impl_->Overlap(point0, point1, radius, filter, out, limit);
}

bool PhysicsWorld::RaycastCollider(const Collider& collider, const Ray& ray, float maxDistance, RaycastHit& hit) {
  impl_->Sync(false);
  ColliderEntry* e = collider.entry_;
  if (!e || collider.IsDestroyed()) return false;
  const float len = ClampDistance(maxDistance);
  if (ray.direction.sqrMagnitude() < 0.5f) return false;
  float t;
  Vector3 n;
  if (!impl_->RayEntry(*e, ray.origin, ray.direction, len, t, n)) return false;
  hit = Impl::MakeHit(*e, ray.origin + ray.direction * t, n, t);
  return true;
}

bool PhysicsWorld::SweepCapsule(const Vector3& point0, const Vector3& point1, float radius, const Vector3& direction,
                                float distance, const Filter& filter, RaycastHit& hit) {
  std::vector<RaycastHit> out;
  impl_->Cast(point0, point1, radius, direction, distance, filter, Impl::StartInside::BlockIfDeeper, true, out);
  if (out.empty()) return false;
  hit = out.front();
  return true;
}

void PhysicsWorld::CapsulePenetrations(const Vector3& point0, const Vector3& point1, float radius, const Filter& filter,
                                       std::vector<Penetration>& out) {
  impl_->Penetrations(point0, point1, radius, filter, out);
}

void PhysicsWorld::ControllerMoved(CharacterController& controller) {
  ColliderEntry* e = controller.entry_;
  if (!e) return;
  Transform* t = controller.transform();
  // When the controller's own move is the only change since the last sync, update it alone.
  if (impl_->everSynced && !impl_->attachmentDirty && t->childCount() == 0 &&
      t->changeStamp() == impl_->lastProbe + 1) {
    impl_->SyncEntry(*e);
    impl_->lastProbe = t->changeStamp();
  }
}

void PhysicsWorld::AddCollider(Collider& collider) { impl_->Add(collider); }
void PhysicsWorld::RemoveCollider(Collider& collider) { impl_->Remove(collider); }
void PhysicsWorld::ColliderChanged(Collider& collider) { impl_->Changed(collider); }
void PhysicsWorld::AddBody(Rigidbody& body) { impl_->AddBody(body); }
void PhysicsWorld::RemoveBody(Rigidbody& body) { impl_->RemoveBody(body); }
void PhysicsWorld::BodyChanged(Rigidbody& body) { impl_->BodyChanged(body); }

}  // namespace engine
