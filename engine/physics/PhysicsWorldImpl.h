#pragma once
// engine::PhysicsWorld::Impl: the inside of the physics world, private to the .cpp files of engine/physics (the only
// header here that names Bullet types; include it from nowhere else). Its members are defined by concern:
//   PhysicsWorld.cpp           construction, settings, and the public members that forward here
//   PhysicsWorldBodies.cpp     collider shapes and objects, rigid bodies and their compounds, registration
//   PhysicsWorldSync.cpp       bringing colliders and bodies to their transforms' poses; broadphase tree rebuilds
//   PhysicsWorldQueries.cpp    rays, casts, overlaps, and a controller's move: its candidates, sweeps and penetrations
//   PhysicsWorldStep.cpp       one simulation step: bodies in, Bullet, bodies out, contacts and callbacks; the
//                              dynamics world's passes over what can move
//   PhysicsWorldContacts.cpp   which pairs collide, gathering contacts and trigger overlaps, delivering callbacks
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace detail {

inline btVector3 ToBt(const Vector3& v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion ToBt(const Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Vector3 FromBt(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }
inline Quaternion FromBt(const btQuaternion& q) { return Quaternion(q.x(), q.y(), q.z(), q.w()); }
inline btTransform Pose(const Vector3& p, const Quaternion& q) { return btTransform(ToBt(q), ToBt(p)); }
/// True when `inner` lies within `outer` (faces included).
inline bool ContainsBox(const Bounds& outer, const Bounds& inner) {
  const Vector3 a = outer.min(), b = outer.max(), c = inner.min(), d = inner.max();
  return c.x >= a.x && c.y >= a.y && c.z >= a.z && d.x <= b.x && d.y <= b.y && d.z <= b.z;
}

// What a Bullet collision object stands for (its user index; the user pointer is the entry).
inline constexpr int kColliderObject = 1;
inline constexpr int kBodyObject = 2;

// Overlap tests count surfaces this close as touching.
inline constexpr float kTouchTolerance = 1e-4f;

// The grid on which changes are noted for repeated moves (see PhysicsWorld::Impl::NoteChange): cells of this size
// over x and z, in a table of kChangeTile by kChangeTile slots laid over the world again and again (cells a whole
// number of tiles apart share a slot, and near cells lie near in the table); a box over more than kChangeSpan cells a
// side is noted everywhere.
inline constexpr float kChangeCellSize = 2.0f;
inline constexpr std::size_t kChangeTile = 256;
inline constexpr std::size_t kChangeCells = kChangeTile * kChangeTile;
inline constexpr std::int64_t kChangeSpan = 16;
// How much wider than a move's region, on every side, a controller's kept gathering is, and how many plain
// gatherings follow one that changed too soon (see KeptMoveCandidates).
inline constexpr float kKeptMoveMargin = 1.0f;
inline constexpr int kKeptMoveRest = 16;

// Broadphase trees rebuilt top-down split down to this many leaves (a bottom-up pass over more is slow).
inline constexpr int kTreeLeafBatch = 8;

struct BodyEntry;
struct KeptMoveCandidates;

// Bullet's broadphase, telling `changed` of every change to the boxes its trees hold (what a walk of the trees
// meets): a box set, added or removed, or moved into the fixed set by a pair update. A box set within its widened box
// in the moving set, which changes no tree, is taken more cheaply than Bullet does, with the same outcome.
class Broadphase : public btDbvtBroadphase {
 public:
  std::function<void(const btVector3& min, const btVector3& max)> changed;

  btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                 int collisionFilterGroup, int collisionFilterMask, btDispatcher* dispatcher) override;
  void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
               btDispatcher* dispatcher) override;
  void calculateOverlappingPairs(btDispatcher* dispatcher) override;

 private:
  void Changed(const btDbvtVolume& v) const {
    if (changed) changed(v.Mins(), v.Maxs());
  }
};

// Triangles shared by every collider that uses the same mesh data.
struct MeshShapeData {
  std::vector<btScalar> vertices;
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> array;
  std::unique_ptr<btBvhTriangleMeshShape> shape;
  // Which triangle edges are internal (shared by coplanar or gently bent neighbours); the shape refers to it.
  std::unique_ptr<btTriangleInfoMap> edges;
  // The tree's leaves binned by their quantized x and z: each cell lists, in the tree's order, the leaves whose boxes
  // reach into it (empty when the tree's inner boxes do not hold their children's, or the leaves spread too far).
  struct LeafGrid {
    int cells = 0;            // per side
    int shift = 0;            // quantized coordinate >> shift = cell
    std::vector<int> start;   // cells * cells + 1 offsets into `nodes`
    std::vector<int> nodes;   // leaf node indices, ascending per cell
  } grid;
};

// Whether the controller's sweeps and penetration tests pass over colliders shown to lie clear of them before
// measuring (PhysicsWorld::Impl::SweptCoreClear). Tests turn it off to compare with measuring every one.
inline bool sweepCulls = true;
// Whether overlap queries measure boxes, spheres and capsules near the query's surface directly, leaving to Bullet's
// distance only those within the box test's slack of touching. Tests turn it off to compare with Bullet's.
inline bool directOverlapTests = true;

// Builds the mesh's array, tree shape and edge table from its vertices (x, y, z each) and valid indices.
void BuildMeshShape(MeshShapeData& mesh);
// Fills the mesh's leaf grid from its tree (BuildMeshShape calls it).
void BuildLeafGrid(MeshShapeData& mesh);

struct MeshTriangle {
  btVector3 corner[3];
};

// Appends to `out` the triangles of `mesh`, scaled by `scaling`, whose tree boxes meet the box (given in the scaled
// frame): the triangles, corners and order btScaledBvhTriangleMeshShape::processAllTriangles hands its callback,
// found by walking the mesh's quantized tree here. False, with nothing appended, for a tree this does not walk.
bool TrianglesInBox(const MeshShapeData& mesh, const btVector3& scaling, const btVector3& boxMin,
                    const btVector3& boxMax, std::vector<MeshTriangle>& out);

struct ColliderEntry {
  Collider* collider = nullptr;
  std::int64_t order = 0;
  bool isController = false;
  Collider::WorldShape shape;
  btTransform pose;  // world pose of the Bullet shape
  Bounds aabb;
  bool placed = false;  // `aabb` holds a geometry's box
  std::uint64_t stamp = ~std::uint64_t{0};
  // The world's generation at its last change of geometry or attachment (never the same for two entries' states).
  std::uint64_t version = 0;
  std::shared_ptr<MeshShapeData> mesh;  // before btShape: a scaled mesh shape refers to it
  std::unique_ptr<btCollisionShape> btShape;
  Rigidbody* attached = nullptr;              // attachedRigidbody at the last sync
  BodyEntry* body = nullptr;                  // the body whose compound holds this collider
  std::unique_ptr<btCollisionObject> object;  // own object when not in a compound
  bool inWorld = false;
  std::size_t index = 0;
  bool restage = false;  // listed in Impl::restaged
  std::unique_ptr<KeptMoveCandidates> kept;  // a controller's, between its moves
};

// A controller's gathering of a region wider than its moves need, kept between them (see
// PhysicsWorld::Impl::GatherMoveCandidatesFor).
struct KeptMoveCandidates {
  Bounds region;
  PhysicsWorld::Filter filter;
  std::vector<ColliderEntry*> entries;  // what gathering `region` with `filter` found, in creation order
  std::uint64_t changes = 0;            // Impl::changes when they were last known to be these
  std::uint64_t layers = 0;             // LayerVersion() then
  bool valid = false;
  // Where things keep changing around the controller a kept gathering seldom holds for long, and gathering the
  // wider region costs more: after one that changes before it served twice, this many gatherings are plain ones.
  int uses = 0;
  int rest = 0;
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
  btTransform preStepPose;  // the body's pose as the step began (for the continuous-motion clamp)
};

// Bullet's dynamics world, whose per-step passes over every collision object (box updates, simulation islands, the
// kinematic state) visit only what can move. A static collider object (the bulk of a scene) never becomes active, so
// those passes would leave it as it is: it is skipped, and a step costs nothing per static collider. The movers are
// visited in the world's array order, as Bullet visits them, so that islands and pairs come out the same.
class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                btCollisionConfiguration* config);
  ~DynamicsWorld() override;

  void addCollisionObject(btCollisionObject* object, int group = btBroadphaseProxy::StaticFilter,
                          int mask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter) override;
  void removeCollisionObject(btCollisionObject* object) override;
  void removeRigidBody(btRigidBody* body) override;
  void updateAabbs() override;
  /// updateSingleAabb, taking a collider object's box again when neither its pose nor its shape changed since.
  void UpdateAabb(btCollisionObject* object);

  /// Whether the world's passes skip the object: a collision object (not a body) flagged static.
  static bool IsStaticCollider(const btCollisionObject* object);
  /// The objects that are not static colliders, in the world's array order.
  const std::vector<btCollisionObject*>& Movers();
  /// Static colliders in the world, and how many were added since the last ClearStaticsAdded.
  int staticColliders() const { return staticColliders_; }
  int staticsAdded() const { return staticsAdded_; }
  void ClearStaticsAdded() { staticsAdded_ = 0; }

 protected:
  void saveKinematicState(btScalar timeStep) override;

 private:
  struct Islands : btSimulationIslandManager {
    DynamicsWorld* owner = nullptr;
    void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override;
    void storeIslandActivationState(btCollisionWorld* world) override;
  };
  void ForgetMover(btCollisionObject* object);

  Islands islands_;
  std::vector<btCollisionObject*> movers_;
  bool moversInOrder_ = true;
  int staticColliders_ = 0;
  int staticsAdded_ = 0;
};

}  // namespace detail

struct PhysicsWorld::Impl {
  using ColliderEntry = detail::ColliderEntry;
  using BodyEntry = detail::BodyEntry;
  using MeshShapeData = detail::MeshShapeData;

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
  detail::Broadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  detail::DynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  PairFilter pairFilter{this};

  // ---- state ----
  Vector3 gravity{0.0f, -9.81f, 0.0f};
  bool queriesHitTriggers = true;
  std::array<std::uint32_t, 32> ignoreMatrix{};  // bit j of row i: layers i and j pass through each other
  // Pairs of colliders (instance ids, smaller first) that pass through each other.
  std::set<std::pair<std::int64_t, std::int64_t>> ignoredPairs;
  std::array<std::string, 32> layerNames{};
  std::vector<ColliderEntry*> entries;  // in the world, any order
  std::vector<std::unique_ptr<ColliderEntry>> ownedEntries;  // the same entries at the same indices
  std::unordered_map<const Rigidbody*, std::unique_ptr<BodyEntry>> bodies;
  std::vector<BodyEntry*> bodyList;  // creation order
  std::unordered_map<const PhysicsMeshData*, std::weak_ptr<MeshShapeData>> meshCache;
  // Roots of bodies removed since the last sync: the colliders below them are attached again at the next sync (the
  // removed component may still be found until it is freed).
  std::vector<Ref<Transform>> reattachRoots;
  std::unique_ptr<Transform> probe = std::make_unique<Transform>();
  // Colliders and the body a transform carries, for syncing only what moved (one look-up per moved transform).
  struct OnTransform {
    BodyEntry* body = nullptr;
    std::vector<ColliderEntry*> colliders;
  };
  std::unordered_map<const Transform*, OnTransform> byTransform;
  /// `t`'s record, made when it has none.
  OnTransform& RecordFor(const Transform* t);
  /// Drops `t`'s record once it carries nothing.
  void ForgetTransformIfBare(const Transform* t);
  // How many records of byTransform fall in each slot of a cheap hash of the transform's address. Most transforms the
  // change log names carry nothing of the world (the bones of a rig): one whose slot counts none needs no look-up.
  static constexpr std::size_t kTransformSlots = 4096;
  static std::size_t TransformSlot(const Transform* t) {
    const auto a = reinterpret_cast<std::uintptr_t>(t);
    return ((a >> 4) ^ (a >> 16)) & (kTransformSlots - 1);
  }
  std::vector<std::uint32_t> recordsInSlot = std::vector<std::uint32_t>(kTransformSlots, 0);
  std::vector<Transform*> changedScratch;
  std::vector<OnTransform*> movedScratch;
  std::uint64_t syncedHierarchy = 0;  // Transform::HierarchyVersion() at the last sync
  bool reparented = false;            // whether it had moved since the sync before
  std::uint64_t lastProbe = 0;
  std::uint64_t quietStamp = 0;  // Transform::NewestStamp() at the end of the last sync
  bool everSynced = false;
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

  Impl();
  ~Impl();

  // ---- classification ----
  static ColliderEntry* AsCollider(const btCollisionObject* o) {
    return o->getUserIndex() == detail::kColliderObject ? static_cast<ColliderEntry*>(o->getUserPointer()) : nullptr;
  }
  static BodyEntry* AsBody(const btCollisionObject* o) {
    return o->getUserIndex() == detail::kBodyObject ? static_cast<BodyEntry*>(o->getUserPointer()) : nullptr;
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
  // Calls `fn` for each collider a collision object holds: its own, or every collider of a body's compound.
  template <class F>
  static void ForEachCollider(const btCollisionObject* o, F&& fn) {
    if (ColliderEntry* e = AsCollider(o)) {
      fn(*e);
    } else if (BodyEntry* b = AsBody(o)) {
      for (ColliderEntry* e : b->children) fn(*e);
    }
  }

  // ---- shapes, collider objects and bodies (PhysicsWorldBodies.cpp) ----
  std::shared_ptr<MeshShapeData> MeshFor(const std::shared_ptr<const PhysicsMeshData>& data, const Collider* owner);
  static bool SameSize(const Collider::WorldShape& a, const Collider::WorldShape& b);
  std::unique_ptr<btCollisionShape> BuildShape(ColliderEntry& e);
  // Takes the entry's world geometry; builds the Bullet shape when it has none. The entry must be detached from
  // Bullet whenever its shape is about to be replaced.
  void SetGeometry(ColliderEntry& e, Collider::WorldShape s);
  void AttachObject(ColliderEntry& e);
  void DetachObject(ColliderEntry& e);
  void Add(Collider& c);
  void DropPairs(std::int64_t order);
  void Remove(Collider& c);
  void Changed(Collider& c);
  void ApplyMass(BodyEntry& b);
  btTransform BodyPose(const BodyEntry& b) const;
  void RebuildCompound(BodyEntry& b);
  void AddBodyToWorld(BodyEntry& b);
  void AddBody(Rigidbody& rb);
  void RemoveBody(Rigidbody& rb);
  void BodyChanged(Rigidbody& rb);
  void ReattachBelow(const Transform* root);

  // ---- sleeping (PhysicsWorldBodies.cpp) ----
  // A dynamic body is left to Bullet's own deactivation; a kinematic body and every collider object that moves never
  // sleep. Bullet wakes a sleeping body that an active body or a kinematic object meets; these wake it for what Bullet
  // does not see: its own settings and transform, and static colliders (never active) appearing, moving or going.
  // How many bodies the last step left asleep (none most of the time: then the wakes near a box look at nothing).
  int sleepers = 0;
  /// Gives the body the activation of its kind: a dynamic body awake and free to fall asleep, a kinematic one active.
  void ResetActivation(BodyEntry& b);
  /// Wakes a dynamic body (its rest timer starts again).
  static void Wake(BodyEntry& b);
  /// Wakes the sleeping bodies whose broadphase boxes meet the box, but `except`.
  void WakeSleepersNear(const btVector3& mn, const btVector3& mx, const BodyEntry* except = nullptr);
  /// Wakes the sleeping bodies whose boxes meet the object's broadphase box.
  void WakeSleepersNear(const btCollisionObject& object, const BodyEntry* except = nullptr);
  void WakeAllBodies();
  /// Wakes the body that carries `collider`, if any.
  void WakeBodyOf(const Collider& collider);

  // ---- transform sync (PhysicsWorldSync.cpp) ----
  // The transform change counter now (read by touching a private transform), to tell later what moved since.
  std::uint64_t Probe();
  void SyncEntry(ColliderEntry& e);
  void UpdateCompoundChildren(BodyEntry& b);
  void SyncBody(BodyEntry& b);
  // Brings the compounds marked dirty up to date; `compoundsDirty` tells whether any may be (a body added since the
  // last sync; a sync that visits anything sets it).
  void UpdateDirtyCompounds();
  bool compoundsDirty = true;
  void Sync();
  // Inserting into Bullet's trees one by one leaves a deep tree after a bulk load in spatial order (a scene build, a
  // grid of crates). After a batch of static colliders, the tree that holds them is rebuilt top-down when it has grown
  // deep: the dynamic set at the next sync, the fixed set after the next step (which moves them there).
  void RebuildTreesAfterBatch();
  static void RebuildIfDeep(btDbvt& tree);
  // The broadphase moves a box that was not set during its last two pair updates into its fixed set, and a step makes
  // two pair updates (the step's own and the trigger pass after it). A static collider moved once per step would thus
  // go to the fixed set and back (two tree insertions and a full pair search) in every step. The static colliders
  // whose boxes the step's first sync set are listed here and have their boxes set again, unchanged, before the
  // second pair update.
  std::vector<ColliderEntry*> restaged;
  void Restage(ColliderEntry& e);
  void Unstage(ColliderEntry& e);
  void RestageMovedStatics();
  bool rebuildFixedSet = false;
  void ControllerMoved(CharacterController& controller);

  // ---- where the world changed, for repeated moves (PhysicsWorldSync.cpp) ----
  // Every change that can alter what a gathering of move candidates finds is noted on the cells of a coarse grid
  // over x and z (hashed into a fixed table) that its box reaches: an entry's box, shape, version or attachment, a
  // broadphase box (the walk meets those, and a body's may lag its colliders'), an entry synced after a re-parenting
  // (it may have entered or left a controller's tree), and, on every cell at once, the rules of the filters (ignored
  // layers and pairs). A move asking its last question again finds nothing noted on
  // its region's cells since its last gathering, and takes the same candidates without walking the trees.
  std::uint64_t changes = 0;             // how many changes were noted
  std::uint64_t changedEverywhere = 0;   // `changes` at the last change noted everywhere
  std::vector<std::uint64_t> changedCell = std::vector<std::uint64_t>(detail::kChangeCells, 0);
  void NoteChange(const btVector3& mn, const btVector3& mx);
  void NoteChange(const Bounds& box) { NoteChange(detail::ToBt(box.min()), detail::ToBt(box.max())); }
  // Notes a box that was somewhere else before (when `before` is given): as one box when the two meet.
  void NoteChange(const Bounds& box, const Bounds* before);
  void NoteChangeEverywhere();
  // Whether a change was noted since `mark` (a value of `changes`) on a cell the box reaches.
  bool ChangedSince(std::uint64_t mark, const Bounds& box) const;
  bool MoveCandidatesUnchanged(const PhysicsWorld::MoveMark& mark, const Bounds& region,
                               const std::vector<std::uint64_t>& state);

  // ---- queries (PhysicsWorldQueries.cpp) ----
  struct QueryShape {
    std::unique_ptr<btConvexShape> shape;
    btQuaternion rotation = btQuaternion::getIdentity();
    Vector3 halfAabb;  // half size of the shape's box
    btTransform At(const Vector3& center) const { return btTransform(rotation, detail::ToBt(center)); }
  };
  struct Separation {
    bool valid = false;
    float distance = BT_LARGE_FLOAT;  // negative when overlapping
    btVector3 normal{0, 1, 0};        // from the collider towards the query shape
    btVector3 point{0, 0, 0};         // on the collider
  };
  // The nearest separation of a convex shape from the triangles of a mesh; once one within `enough` is found the
  // rest are passed over (whether any is that near is all a caller setting it asks).
  struct TriangleSeparation : btTriangleCallback {
    const btConvexShape* query;
    btTransform queryPose;
    btTransform meshPose;
    Separation best;
    float enough = -BT_LARGE_FLOAT;
    void processTriangle(btVector3* tri, int, int) override;
  };
  enum class StartInside { Skip, ReportAtZero, BlockIfDeeper };

  bool Accept(const ColliderEntry& e, const Filter& f) const;
  // Visits the collision objects whose (fattened) boxes the ray enters before `maxT`, nearest box first, in both trees
  // of the broadphase. `visit(object, maxT)` may lower maxT, which prunes what is left.
  std::vector<std::pair<const btDbvtNode*, float>> rayStack;
  // Visits the collision objects whose (fattened) boxes meet `box`, in both trees of the broadphase, as the
  // broadphase's own box test finds them (in another order).
  std::vector<const btDbvtNode*> boxStack;
  template <class Visit>
  void BoxTree(const Bounds& box, Visit&& visit);
  template <class Visit>
  void RayTree(const Vector3& origin, const Vector3& dir, const Vector3& fat, float& maxT, Visit&& visit);
  // Ray against one collider; false when it misses or the origin lies inside.
  bool RayEntry(ColliderEntry& e, const Vector3& origin, const Vector3& dir, float maxDistance, float& t,
                Vector3& normal);
  static RaycastHit MakeHit(ColliderEntry& e, const Vector3& point, const Vector3& normal, float distance);
  static void SortHits(std::vector<RaycastHit>& hits);
  static QueryShape MakeQueryShape(const Vector3& p0, const Vector3& p1, float radius);
  static Separation ConvexPair(const btConvexShape* a, const btTransform& ta, const btConvexShape* b,
                               const btTransform& tb);
  // Distance from the query shape at `pose` to the collider (negative when overlapping).
  // Of a mesh, the search may stop at the first triangle within `enough` (then not the nearest).
  Separation SeparationTo(const ColliderEntry& e, const QueryShape& q, const btTransform& pose,
                          float enough = -BT_LARGE_FLOAT) const;
  // Whether the query shape at `pose` touches the collider (within the touch tolerance).
  bool Touches(const ColliderEntry& e, const QueryShape& q, const btTransform& pose) const;
  // Casts the query shape from `origin` along unit `dir` up to `maxDistance` against one collider.
  bool CastEntry(ColliderEntry& e, const QueryShape& q, const Vector3& origin, const Vector3& dir, float maxDistance,
                 StartInside mode, RaycastHit& out);
  bool RaycastClosest(const Ray& ray, float maxDistance, const Filter& f, RaycastHit& hit);
  void RaycastAll(const Ray& ray, float maxDistance, const Filter& f, std::vector<RaycastHit>& out);
  void Cast(const Vector3& p0, const Vector3& p1, float radius, const Vector3& direction, float maxDistance,
            const Filter& f, StartInside mode, bool closestOnly, std::vector<RaycastHit>& out);
  void Overlap(const Vector3& p0, const Vector3& p1, float radius, const Filter& f, std::vector<Collider*>& out,
               std::size_t limit);
  bool RaycastCollider(const Collider& collider, const Ray& ray, float maxDistance, RaycastHit& hit);

  // ---- a controller's move (PhysicsWorldQueries.cpp) ----
  // The colliders a move may touch, gathered once; the sweeps, penetration tests and rays of the move test only these.
  struct MoveCandidates {
    Bounds region;
    Filter filter;
    std::vector<ColliderEntry*> entries;  // accepted by the filter
    std::uint64_t generation = 0;         // the world's generation when gathered
    std::uint64_t gathers = 0;            // how many gatherings so far
    bool gathered = false;
    // The query capsule for the answers Bullet gives, made when first needed.
    std::unique_ptr<QueryShape> shape;
    Vector3 shapePoint0, shapePoint1;
    float shapeRadius = -1.0f;
    std::vector<Penetration> penetrations;
  };
  // The nearest features of the query capsule and a box, sphere or capsule collider, as Bullet measures them (the
  // cores rounded by their margins), computed directly.
  struct CoreContact {
    float distance = 0.0f;  // between the rounded shapes, negative when they overlap
    btVector3 normal;       // unit, from the collider towards the capsule
    btVector3 point;        // on the collider's surface
  };
  enum class SweepResult { Miss, Hit, AskBullet };

  MoveCandidates move;
  // Bumped whenever a collider is added, removed, moved or reshaped, or ignored pairs change: gathered candidates
  // from an older generation are gathered again.
  std::uint64_t generation = 0;

  void GatherMoveCandidates(const Bounds& region, const Filter& f);
  // GatherMoveCandidates for a move of the controller whose entry is `self`: the same colliders in the same order,
  // taken from its kept gathering of a wider region while that region holds this one and nothing changed on its cells
  // since but the controller itself (SyncEntry tells its own moves apart), else gathered anew around it.
  void GatherMoveCandidatesFor(ColliderEntry* self, const Bounds& region, const Filter& f);
  bool keptMoveCandidates = true;
  std::uint64_t keptGathers = 0;  // gatherings taken from a kept one
  void MoveCandidatesState(std::vector<std::uint64_t>& out) const;
  // Syncs, and gathers again when the world changed since or `box` leaves the region.
  void RefreshMoveCandidates(const Bounds& box);
  const QueryShape& MoveShape(const Vector3& p0, const Vector3& p1, float radius);
  // A sphere's or capsule's core: its segment (a point for a sphere) and radius, as Bullet holds them; false for the
  // other shapes.
  static bool RoundCore(const ColliderEntry& e, Vector3& p0, Vector3& p1, float& radius);
  // False for a mesh, and when the cores touch (only a penetration depth would answer).
  bool ContactCore(const ColliderEntry& e, const Vector3& p0, const Vector3& p1, float radius, CoreContact& out) const;
  // True when a sphere or upright capsule collider is shown to stay farther than `clearance` plus a rounding margin from
  // the upright query capsule p0-p1 moved by up to `motion` (both rounded shapes), by how far apart their axes pass
  // across: every ContactCore along that motion then measures more than `clearance`. False when that does not show it
  // (they may still be apart), for other shapes or a query capsule that is not upright, and while detail::sweepCulls
  // is off.
  bool SweptCoreClear(const ColliderEntry& e, const Vector3& p0, const Vector3& p1, float radius,
                      const Vector3& motion, float clearance) const;
  // Bullet's continuous cast for the capsule from p0-p1 moved by `motion` (conservative advancement: advance by the
  // distance over the closing speed until within a millimetre), with the distance measured directly; AskBullet when
  // that cannot answer. `fraction` is of `motion`.
  SweepResult SweepCore(const ColliderEntry& e, const Vector3& p0, const Vector3& p1, float radius,
                        const Vector3& motion, float& fraction, btVector3& normal, btVector3& point) const;
  // The advancement itself: `contactAt(shift, contact)` measures with the capsule moved by `shift` (false when it
  // cannot). A Miss as soon as the contact is known to come after `limit` (a fraction of the motion).
  template <class ContactAt>
  static SweepResult Advance(const Vector3& motion, ContactAt&& contactAt, float& fraction, CoreContact& contact,
                             float limit = 1.0f);
  // Bullet's cast of the capsule from p0-p1 along `motion` against a mesh's triangles, taken in the order and with
  // the box Bullet takes them, each measured directly (through Bullet's own per-triangle cast when that cannot
  // answer). False when the mesh's shape is not one this knows (the caller asks Bullet), else `hit` tells.
  bool SweepMesh(const ColliderEntry& e, const Vector3& p0, const Vector3& p1, float radius, const Vector3& motion,
                 bool& hit, float& fraction, btVector3& normal, btVector3& point);
  using MeshTriangle = detail::MeshTriangle;
  std::vector<MeshTriangle> sweepTriangles;  // SweepMesh's scratch list
  bool directMeshSweeps = true;
  // `pad` is QueryHalfBox(p0, p1, radius) widened by 2 cm on every side (the same for every candidate of a sweep).
  bool SweepMoveCandidate(ColliderEntry& e, const Vector3& p0, const Vector3& p1, float radius, const Vector3& dir,
                          float maxDistance, const Vector3& pad, RaycastHit& out);
  bool SweepCapsule(const Vector3& p0, const Vector3& p1, float radius, const Vector3& direction, float maxDistance,
                    RaycastHit& hit);
  const std::vector<Penetration>& CapsulePenetrations(const Vector3& p0, const Vector3& p1, float radius);
  bool RaycastMoveCandidates(const Ray& ray, float maxDistance, RaycastHit& hit);

  // ---- stepping (PhysicsWorldStep.cpp) ----
  void PrepareBodies(float dt);
  /// Clamps the step's motion of every continuous body at the first solid collider a sphere swept along it meets.
  void ClampContinuousMotion();
  void WriteBackBodies();
  void Step(float dt);

  // ---- pairs, contacts and callbacks (PhysicsWorldContacts.cpp) ----
  enum class Phase { Enter, Stay, Exit };

  bool NeedPair(const btCollisionObject* a, const btCollisionObject* b) const;
  // Ignored collider pairs (Physics::IgnoreCollision).
  bool Ignored(std::int64_t a, std::int64_t b) const;
  // True when every collider of one object is ignored with every collider of the other.
  bool AllIgnored(const btCollisionObject* a, const btCollisionObject* b) const;
  // Removes from a pair's manifolds the points between colliders that ignore each other.
  void DropIgnoredPoints(btBroadphasePair& pair) const;
  void SetIgnored(const Collider& a, const Collider& b, bool ignore);
  void ForgetIgnored(std::int64_t order);
  static bool Live(const btCollisionObject* o);
  static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info);
  ColliderEntry* ResolveContact(const btCollisionObject* o, int index) const;
  Vector3 VelocityOf(const btCollisionObject* o) const;
  std::map<PairKey, ContactState> GatherContacts();
  bool TriggerRule(const ColliderEntry& a, const ColliderEntry& b) const;
  bool EntriesOverlap(const ColliderEntry& a, const ColliderEntry& b) const;
  std::map<PairKey, TriggerState> GatherTriggers();
  static Collision MakeCollision(Collider* self, Collider* other, const Vector3& selfVelocity,
                                 const Vector3& otherVelocity, const std::vector<ContactPoint>* contacts, bool flip);
  // The objects a collider's callbacks go to: its own and its rigid body's.
  static void ForEachReceiver(Collider* c, const std::function<void(GameObject*)>& fn);
  static void SendCollision(Phase phase, const ContactState& st);
  static void SendTrigger(Phase phase, const TriggerState& st);
  template <class State, class Send>
  void Dispatch(std::map<PairKey, State>& previous, std::map<PairKey, State> now, Send send);
  // Makes the step's pairs current and sends their exit, enter and stay callbacks (triggers first).
  void DeliverPairs(std::map<PairKey, ContactState> nowContacts, std::map<PairKey, TriggerState> nowTriggers);
};

}  // namespace engine
