// Collider shapes and their Bullet objects, rigid bodies and the compounds that carry their colliders, and the
// registration calls of the components.
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsGeometry.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

using namespace detail;

namespace {

// Boxes keep a small margin so that queries see nearly sharp edges.
constexpr float kBoxMargin = 0.005f;

}  // namespace

// Keys the cache by the data's address and keeps only weak references, so colliders with the same
// data share one Bullet mesh while any of them still holds it. Returns null for null data or when
// no usable triangle is left; `owner` serves only the warning.
std::shared_ptr<MeshShapeData> PhysicsWorld::Impl::MeshFor(const std::shared_ptr<const PhysicsMeshData>& data,
                                                           const Collider* owner) {
  if (!data) return nullptr;
  auto it = meshCache.find(data.get());
  if (it != meshCache.end()) {
    // An expired entry falls through: the mesh is built again and overwrites it below.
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
  // One or two leftover indices at the end are ignored: with 7 indices, triangles start at 0 and
  // 3, and index 6 is dropped.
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
  // An empty result is not cached, so the next collider with the same data goes through the
  // triangles, and any warning, again.
  if (m->indices.empty()) return nullptr;
  BuildMeshShape(*m);
  meshCache[data.get()] = m;
  return m;
}

// Builds the Bullet side in dependency order: index array, tree shape, edge info, leaf grid.
// Bullet keeps pointers into `m.vertices` and `m.indices` rather than copies, so neither vector
// may be resized or reallocated while the shape lives. Indices must already be in range, as
// MeshFor ensures.
void detail::BuildMeshShape(MeshShapeData& m) {
  const int vc = static_cast<int>(m.vertices.size() / 3);
  btIndexedMesh im;
  im.m_numTriangles = static_cast<int>(m.indices.size() / 3);
  im.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(m.indices.data());
  im.m_triangleIndexStride = 3 * sizeof(int);
  im.m_numVertices = vc;
  im.m_vertexBase = reinterpret_cast<const unsigned char*>(m.vertices.data());
  im.m_vertexStride = 3 * sizeof(btScalar);
  im.m_indexType = PHY_INTEGER;
  im.m_vertexType = PHY_FLOAT;
  m.array = std::make_unique<btTriangleIndexVertexArray>();
  m.array->addIndexedMesh(im, PHY_INTEGER);
  // The two flags ask for quantized boxes and for the tree to be built now; BuildLeafGrid gives up
  // without a quantized tree.
  m.shape = std::make_unique<btBvhTriangleMeshShape>(m.array.get(), true, true);
  // Bodies sliding over the mesh must not catch on the edges between its triangles.
  m.edges = std::make_unique<btTriangleInfoMap>();
  // The shape keeps a raw pointer to this map, so the two must live equally long.
  btGenerateInternalEdgeInfo(m.shape.get(), m.edges.get());
  BuildLeafGrid(m);
}

// Lays a square grid over the tree's quantized x and z ranges and lists, for each cell, the leaf
// nodes whose boxes cross it. Height is ignored, so a reader must still test a leaf's own box.
// Either the whole grid is stored or it stays empty, which means the tree has to be walked
// instead.
void detail::BuildLeafGrid(MeshShapeData& m) {
  // Cleared first, so that every early return below leaves an empty grid and not an outdated one.
  m.grid = MeshShapeData::LeafGrid{};
  btOptimizedBvh* bvh = m.shape ? m.shape->getOptimizedBvh() : nullptr;
  if (!bvh || !bvh->isQuantized()) return;
  const auto& nodes = bvh->getQuantizedNodeArray();
  if (nodes.size() == 0) return;
  // A leaf has no escape index, so a tree of one leaf is handled apart. For an inner root, the
  // escape index is the node count of the whole tree.
  const int end = nodes[0].isLeafNode() ? 1 : nodes[0].getEscapeIndex();
  if (end > nodes.size()) return;
  // Every inner node's box must hold its children's: then a leaf is reached exactly when its own box meets the query.
  int leaves = 0;
  for (int i = 0; i < end; ++i) {
    const btQuantizedBvhNode& n = nodes[i];
    if (n.isLeafNode()) {
      ++leaves;
      continue;
    }
    // Nodes are stored depth first: the left child follows its parent and the right child follows
    // the left subtree. If node 0 has escape index 5 and node 1 has 3, the left subtree is nodes 1
    // to 3 and the right child is node 4.
    const int left = i + 1;
    const int right = left + (nodes[left].isLeafNode() ? 1 : nodes[left].getEscapeIndex());
    // A right child outside its parent's subtree means the layout is not the one assumed here, so
    // no grid is made.
    if (right >= i + n.getEscapeIndex()) return;
    for (const int c : {left, right}) {
      if (c >= end) return;
      for (int k = 0; k < 3; ++k) {
        if (nodes[c].m_quantizedAabbMin[k] < n.m_quantizedAabbMin[k] ||
            nodes[c].m_quantizedAabbMax[k] > n.m_quantizedAabbMax[k]) {
          return;
        }
      }
    }
  }
  // Quantized coordinates have 16 bits, so a shift of 16 gives one cell, and each step down
  // doubles the cells per axis, up to 256 at shift 8. With 1000 leaves the loop stops at shift 11:
  // 32 by 32 cells, since 256 * 2 is still below 1000 and 1024 * 2 is not.
  int shift = 16;
  while (shift > 8 && (1 << (2 * (16 - shift))) * 2 < leaves) --shift;  // about two leaves a cell
  const int cells = 1 << (16 - shift);
  // The extra last element becomes the end offset of the last cell.
  std::vector<int> count(static_cast<std::size_t>(cells) * cells + 1, 0);
  // Both ends are inclusive, so a leaf crossing several cells is visited once for each. The
  // highest coordinate, 65535, shifts down to cells - 1, which keeps every index inside the grid.
  auto forCells = [&](const btQuantizedBvhNode& n, auto&& fn) {
    for (int z = n.m_quantizedAabbMin[2] >> shift; z <= (n.m_quantizedAabbMax[2] >> shift); ++z) {
      for (int x = n.m_quantizedAabbMin[0] >> shift; x <= (n.m_quantizedAabbMax[0] >> shift); ++x) fn(z * cells + x);
    }
  };
  std::size_t total = 0;
  for (int i = 0; i < end; ++i) {
    if (!nodes[i].isLeafNode()) continue;
    forCells(nodes[i], [&](int c) { ++count[static_cast<std::size_t>(c)]; ++total; });
    if (total > 8 * static_cast<std::size_t>(leaves) + 64) return;  // leaves too large for cells: walk the tree
  }
  MeshShapeData::LeafGrid g;
  g.cells = cells;
  g.shift = shift;
  g.start.assign(count.size(), 0);
  // Running sums turn counts into offsets: counts 2, 0, 3 give starts 0, 2, 2, 5, and cell c owns
  // the nodes from start[c] up to, but not including, start[c + 1].
  for (std::size_t c = 1; c < count.size(); ++c) g.start[c] = g.start[c - 1] + count[c - 1];
  g.nodes.resize(total);
  // One write cursor per cell. The second pass must visit exactly the cells the first one counted,
  // or a cell would write into its neighbour's range. Within a cell, leaves stay in tree order.
  std::vector<int> fill(g.start.begin(), g.start.end() - 1);
  for (int i = 0; i < end; ++i) {
    if (nodes[i].isLeafNode()) forCells(nodes[i], [&](int c) { g.nodes[static_cast<std::size_t>(fill[c]++)] = i; });
  }
  m.grid = std::move(g);
}

// Compares everything that shapes the Bullet object but not position or rotation. The tolerance is
// 1e-6 up to magnitude 1 and relative above it, so 1000 may differ by 0.001. Meshes match by
// identity, not by content.
bool PhysicsWorld::Impl::SameSize(const Collider::WorldShape& a, const Collider::WorldShape& b) {
  auto near = [](float x, float y) { return std::fabs(x - y) <= 1e-6f * std::max(1.0f, std::fabs(x)); };
  return a.kind == b.kind && near(a.halfExtents.x, b.halfExtents.x) && near(a.halfExtents.y, b.halfExtents.y) &&
         near(a.halfExtents.z, b.halfExtents.z) && near(a.radius, b.radius) && near(a.halfSegment, b.halfSegment) &&
         a.direction == b.direction && near(a.scale.x, b.scale.x) && near(a.scale.y, b.scale.y) &&
         near(a.scale.z, b.scale.z) && a.mesh == b.mesh;
}

// Makes the Bullet shape for the entry's current geometry. Null, for a mesh without usable
// triangles or with an axis scaled to almost nothing, leaves the collider registered but without a
// Bullet object, since AttachObject then stops early.
std::unique_ptr<btCollisionShape> PhysicsWorld::Impl::BuildShape(ColliderEntry& e) {
  const auto& s = e.shape;
  switch (s.kind) {
    case Collider::Kind::Box: {
      auto box = std::make_unique<btBoxShape>(ToBt(s.halfExtents));
      const float minHalf = std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z});
      // At most half the thinnest half extent, so the margin cannot swallow a thin box: a half
      // extent of 0.004 gets 0.002, while 0.5 gets the full 0.005.
      box->setMargin(std::max(0.0f, std::min(kBoxMargin, minHalf * 0.5f)));
      return box;
    }
    case Collider::Kind::Sphere:
      return std::make_unique<btSphereShape>(std::max(s.radius, 1e-4f));
    case Collider::Kind::Capsule: {
      const float r = std::max(s.radius, 1e-4f);
      // Bullet's capsule height runs between the cap centres, without the caps: a half segment of
      // 0.5 with radius 0.5 gives height 1 and a total length of 2.
      const float h = 2.0f * s.halfSegment;
      if (s.direction == 0) return std::make_unique<btCapsuleShapeX>(r, h);
      if (s.direction == 2) return std::make_unique<btCapsuleShapeZ>(r, h);
      return std::make_unique<btCapsuleShape>(r, h);
    }
    case Collider::Kind::Mesh: {
      // The entry holds the shared mesh because the scaled shape returned below only points to it.
      e.mesh = MeshFor(s.mesh, e.collider);
      if (!e.mesh) return nullptr;
      if (std::fabs(s.scale.x) < 1e-7f || std::fabs(s.scale.y) < 1e-7f || std::fabs(s.scale.z) < 1e-7f) return nullptr;
      return std::make_unique<btScaledBvhTriangleMeshShape>(e.mesh->shape.get(), ToBt(s.scale));
    }
  }
  return nullptr;
}

// Takes over a new shape and its pose and bounds, reporting both the new box and, if there was
// one, the old box as changed. An existing Bullet shape is kept, so a caller changing the size
// must reset `btShape` first, as Changed does.
void PhysicsWorld::Impl::SetGeometry(ColliderEntry& e, Collider::WorldShape s) {
  e.version = ++generation;
  // Copied before it is overwritten; an entry that was never placed has no old box to report.
  const Bounds was = e.aabb;
  const bool placed = e.placed;
  e.shape = std::move(s);
  e.pose = Pose(e.shape.position, e.shape.rotation);
  e.aabb = PhysicsGeometry::ShapeBounds(e.shape);
  e.placed = true;
  NoteChange(e.aabb, placed ? &was : nullptr);
  e.stamp = e.collider->transform()->changeStamp();
  if (!e.btShape) e.btShape = BuildShape(e);
}

// Puts the entry into the simulation in one of two ways. A solid collider of a registered rigid
// body joins that body's compound and gets no object of its own; anything else gets a separate
// object, kinematic for controllers and colliders that move with a body, otherwise static. Expects
// a detached entry whose geometry is set.
void PhysicsWorld::Impl::AttachObject(ColliderEntry& e) {
  e.version = ++generation;
  NoteChange(e.aabb);
  if (!e.btShape) return;
  const bool trigger = !e.isController && e.collider->isTrigger();
  Rigidbody* rb = e.isController ? nullptr : e.collider->attachedRigidbody();
  e.attached = rb;
  BodyEntry* body = nullptr;
  // A body that is not registered yet leaves the collider with its own kinematic object; AddBody
  // later reattaches it into the compound.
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
  e.object->setUserIndex3(-1);  // no box update yet (see DynamicsWorld::UpdateAabb)
  int flags = 0;
  const bool moving = e.isController || rb != nullptr;
  if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  // Triangle meshes correct the normals of contacts on internal edges (see AdjustInternalEdgeContact).
  if (e.shape.kind == Collider::Kind::Mesh) flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  flags |= moving ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  e.object->setCollisionFlags(flags);
  // Kinematic objects must never fall asleep, since they are moved from outside; static ones start
  // asleep.
  e.object->forceActivationState(moving ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  world.addCollisionObject(e.object.get());
  e.inWorld = true;
  // A static collider never wakes what it lands on by itself.
  if (!moving && !trigger) WakeSleepersNear(*e.object);
}

// Undoes AttachObject in either form but keeps geometry and Bullet shape, so the entry can be
// attached again directly. Neighbours are woken while the object is still in the world, because
// its broadphase box is gone afterwards.
void PhysicsWorld::Impl::DetachObject(ColliderEntry& e) {
  e.version = ++generation;
  NoteChange(e.aabb);
  if (e.body) {
    auto& ch = e.body->children;
    ch.erase(std::remove(ch.begin(), ch.end(), &e), ch.end());
    // The compound must never keep a shape that is about to be freed.
    if (!e.body->removing) RebuildCompound(*e.body);
    e.body = nullptr;
  }
  Unstage(e);
  if (e.object) {
    // What rested on it must fall.
    if (e.inWorld && e.object->hasContactResponse()) WakeSleepersNear(*e.object);
    // The world holds a raw pointer, so the object leaves it before being freed.
    if (e.inWorld) world.removeCollisionObject(e.object.get());
    e.object.reset();
  }
  e.inWorld = false;
  e.attached = nullptr;
}

// Registers a collider once; a second call does nothing. Geometry comes before AttachObject, which
// needs the shape and pose.
void PhysicsWorld::Impl::Add(Collider& c) {
  if (c.entry_) return;
  auto owned = std::make_unique<ColliderEntry>();
  ColliderEntry& e = *owned;
  e.collider = &c;
  e.order = c.GetInstanceID();
  e.isController = dynamic_cast<CharacterController*>(&c) != nullptr;
  SetGeometry(e, c.worldShape());
  // The entry sits at the same index in `entries` and `ownedEntries`; Remove relies on the two
  // lists staying parallel.
  e.index = entries.size();
  entries.push_back(&e);
  RecordFor(c.transform()).colliders.push_back(&e);
  ownedEntries.push_back(std::move(owned));
  c.entry_ = &e;
  AttachObject(e);
}

auto PhysicsWorld::Impl::RecordFor(const Transform* t) -> OnTransform& {
  auto [it, made] = byTransform.try_emplace(t);
  if (made) {
    // Counts records per slot, once for each new record; ForgetTransformIfBare takes it back, and
    // the two must stay in balance.
    ++recordsInSlot[TransformSlot(t)];
    t->SetWatched(true);  // left set when the record goes: the next sync that meets it clears it
  }
  return it->second;
}

// Drops the record only when neither a body nor a collider uses it, so it may be called after
// removing either one.
void PhysicsWorld::Impl::ForgetTransformIfBare(const Transform* t) {
  auto it = byTransform.find(t);
  if (it != byTransform.end() && !it->second.body && it->second.colliders.empty()) {
    byTransform.erase(it);
    --recordsInSlot[TransformSlot(t)];
  }
}

// The collider may be either half of a pair, so both are checked.
void PhysicsWorld::Impl::DropPairs(std::int64_t order) {
  std::erase_if(contacts, [order](const auto& kv) { return kv.first.a == order || kv.first.b == order; });
  std::erase_if(triggers, [order](const auto& kv) { return kv.first.a == order || kv.first.b == order; });
}

// Detaches first, while the entry is still whole, then clears what refers to it. The entry is
// freed at the end, so `e` must not be used after the last pop.
void PhysicsWorld::Impl::Remove(Collider& c) {
  ColliderEntry* e = c.entry_;
  if (!e) return;
  ++generation;
  DetachObject(*e);
  DropPairs(e->order);
  // Ignored pairs are forgotten only on destruction; a collider that was merely disabled finds
  // them again when it returns with the same id.
  if (c.IsDestroyed()) ForgetIgnored(e->order);
  if (auto it = byTransform.find(c.transform()); it != byTransform.end()) {
    std::erase(it->second.colliders, e);
    ForgetTransformIfBare(c.transform());
  }
  // The last entry takes its place in both lists.
  const std::size_t i = e->index;
  c.entry_ = nullptr;
  // Removing index 1 of 5 moves entry 4 to index 1 and updates its stored index, without shifting
  // the rest. Removing the last entry swaps it with itself, which is harmless.
  std::swap(ownedEntries[i], ownedEntries.back());
  entries[i] = entries.back();
  entries[i]->index = i;
  entries.pop_back();
  ownedEntries.pop_back();
}

// The order matters: detaching ends every use of the old Bullet shape, the reset makes SetGeometry
// build a new one, and only then is it attached. Touching pairs are kept.
void PhysicsWorld::Impl::Changed(Collider& c) {
  ColliderEntry* e = c.entry_;
  if (!e) return;
  DetachObject(*e);
  e->btShape.reset();
  SetGeometry(*e, c.worldShape());
  AttachObject(*e);
}

// Sets mass, inertia, collision flags and continuous detection from the component, and leaves the
// body awake. Inertia and sweep size are read from the current shape, so the compound must be in
// place before the call.
void PhysicsWorld::Impl::ApplyMass(BodyEntry& b) {
  Rigidbody& rb = *b.rb;
  btRigidBody& body = *b.body;
  if (rb.isKinematic()) {
    // Bullet marks a body of zero mass as static, so the flags are corrected after this call, not
    // before.
    body.setMassProps(0.0f, btVector3(0, 0, 0));
    body.setCollisionFlags((body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                           ~btCollisionObject::CF_STATIC_OBJECT);
  } else {
    btVector3 inertia(1, 1, 1);
    if (b.compound && b.compound->getNumChildShapes() > 0) b.compound->calculateLocalInertia(rb.mass(), inertia);
    // Bullet treats zero inertia as no rotation about that axis. Tiny, negative or NaN values
    // therefore become a tenth of the mass, such as 0.5 for mass 5.
    for (int i = 0; i < 3; ++i)
      if (!(inertia[i] > 1e-9f)) inertia[i] = rb.mass() * 0.1f;
    body.setMassProps(rb.mass(), inertia);
    body.setCollisionFlags(body.getCollisionFlags() &
                           ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
  }
  body.updateInertiaTensor();
  body.setDamping(0.0f, 0.0f);
  ResetActivation(b);
  // Continuous detection (every continuous mode): sweep a sphere inside the body's smallest extent.
  if (rb.collisionDetectionMode() != CollisionDetectionMode::Discrete) {
    // Measured in the body's own space, so its rotation does not inflate the box. Half extents of
    // 0.5, 0.1 and 1 give r = 0.1: sweeping starts at a motion of 0.05 per step, with a sphere of
    // radius 0.08.
    btVector3 mn, mx;
    body.getCollisionShape()->getAabb(btTransform::getIdentity(), mn, mx);
    const btVector3 ext = (mx - mn) * 0.5f;
    const float r = std::max(0.01f, std::min({ext.x(), ext.y(), ext.z()}));
    body.setCcdMotionThreshold(r * 0.5f);
    body.setCcdSweptSphereRadius(r * 0.8f);
  } else {
    // A zero threshold turns Bullet's continuous detection off.
    body.setCcdMotionThreshold(0.0f);
    body.setCcdSweptSphereRadius(0.0f);
  }
}

btTransform PhysicsWorld::Impl::BodyPose(const BodyEntry& b) const {
  const Transform* t = b.rb->transform();
  return Pose(t->position(), t->rotation());
}

// Builds a new compound from the attached children and always leaves the body in the world, even
// if it was not there before. The body is taken out first so that no contact or broadphase data of
// the old shape survives the exchange.
void PhysicsWorld::Impl::RebuildCompound(BodyEntry& b) {
  b.compoundDirty = false;
  const bool wasInWorld = b.inWorld;
  if (wasInWorld) world.removeRigidBody(b.body.get());
  b.inWorld = false;
  auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.children.size()));
  const btTransform inv = BodyPose(b).inverse();
  // Sorted by id, so child indices do not depend on the order in which colliders were attached.
  std::sort(b.children.begin(), b.children.end(),
            [](const ColliderEntry* x, const ColliderEntry* y) { return x->order < y->order; });
  // Child poses are relative to the body: with no rotation, a body at x = 10 and a collider at x =
  // 12 give an offset of 2.
  for (ColliderEntry* e : b.children) compound->addChildShape(inv * e->pose, e->btShape.get());
  b.compound = std::move(compound);
  if (b.children.empty()) {
    b.body->setCollisionShape(b.placeholder.get());
  } else {
    b.body->setCollisionShape(b.compound.get());
  }
  // Runs after the shape is set, which it measures, and before the body is added, because Bullet
  // reads the static and kinematic flags on adding.
  ApplyMass(b);
  AddBodyToWorld(b);
}

void PhysicsWorld::Impl::AddBodyToWorld(BodyEntry& b) {
  // A body without colliders is integrated but collides with nothing.
  const int mask = b.children.empty() ? 0 : btBroadphaseProxy::AllFilter;
  world.addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter, mask);
  ResetActivation(b);
  b.inWorld = true;
  // Remembers the kind the body was added as, for BodyChanged to compare.
  b.kinematicInWorld = b.rb->isKinematic();
}

// The body first enters the world with its placeholder shape; reattaching the colliders below it
// then fills the compound. `entry_` must be set before that, since AttachObject finds the body
// through it.
void PhysicsWorld::Impl::AddBody(Rigidbody& rb) {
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
  b.body->setSleepingThresholds(Rigidbody::kSleepSpeed, Rigidbody::kSleepTurnRate);
  b.body->setUserIndex(kBodyObject);
  b.body->setUserPointer(&b);
  b.stamp = rb.transform()->changeStamp();
  rb.entry_ = &b;
  bodyList.push_back(&b);
  compoundsDirty = true;  // a new body's compound waits for the next sync
  bodies.emplace(&rb, std::move(owned));
  RecordFor(rb.transform()).body = &b;
  ApplyMass(b);
  AddBodyToWorld(b);
  // Colliders below the body now move with it.
  ReattachBelow(rb.transform());
}

void PhysicsWorld::Impl::RemoveBody(Rigidbody& rb) {
  BodyEntry* b = rb.entry_;
  if (!b) return;
  // Keeps DetachObject from rebuilding the compound for each child, which would put the body back
  // into the world.
  b->removing = true;
  // A copy, because DetachObject erases from the body's own list.
  std::vector<ColliderEntry*> children = b->children;
  for (ColliderEntry* e : children) DetachObject(*e);
  if (b->inWorld && !children.empty()) WakeSleepersNear(*b->body, b);
  if (b->inWorld) world.removeRigidBody(b->body.get());
  b->inWorld = false;
  // Cleared before ReattachBelow: colliders that still find this component then get objects of
  // their own instead of joining the freed entry.
  rb.entry_ = nullptr;
  bodyList.erase(std::remove(bodyList.begin(), bodyList.end(), b), bodyList.end());
  bodies.erase(&rb);
  if (auto it = byTransform.find(rb.transform()); it != byTransform.end()) {
    it->second.body = nullptr;
    ForgetTransformIfBare(rb.transform());
  }
  ReattachBelow(rb.transform());
  // The component may still be found until it is freed; look again below it at the next sync.
  reattachRoots.emplace_back(rb.transform());
}

void PhysicsWorld::Impl::BodyChanged(Rigidbody& rb) {
  BodyEntry* b = rb.entry_;
  if (!b) return;
  // Bullet sorts bodies by kind when they are added, so a change of kind takes the body out and
  // adds it again; other changes only need the mass applied.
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

// Uses the forcing call because Bullet's ordinary setter cannot leave DISABLE_DEACTIVATION, which
// a body turning from kinematic to dynamic has to do.
void PhysicsWorld::Impl::ResetActivation(BodyEntry& b) {
  if (b.rb->isKinematic()) {
    b.body->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    b.body->forceActivationState(ACTIVE_TAG);
    b.body->setDeactivationTime(0.0f);
  }
  b.rb->sleeping_ = false;
}

void PhysicsWorld::Impl::Wake(BodyEntry& b) {
  if (b.rb->isKinematic()) return;
  b.body->activate(true);
  b.rb->sleeping_ = false;
}

// Wakes sleeping bodies whose own broadphase box meets the given one; it does not spread further
// to what rests on those.
void PhysicsWorld::Impl::WakeSleepersNear(const btVector3& mn, const btVector3& mx, const BodyEntry* except) {
  if (sleepers == 0) return;
  for (BodyEntry* b : bodyList) {
    if (b == except || !b->inWorld || b->body->getActivationState() != ISLAND_SLEEPING) continue;
    const btBroadphaseProxy* p = b->body->getBroadphaseHandle();
    if (p && TestAabbAgainstAabb2(p->m_aabbMin, p->m_aabbMax, mn, mx)) Wake(*b);
  }
}

// Prefers the box stored in the broadphase and works one out from the shape only for an object
// that is not in the world.
void PhysicsWorld::Impl::WakeSleepersNear(const btCollisionObject& object, const BodyEntry* except) {
  if (sleepers == 0) return;
  if (const btBroadphaseProxy* p = object.getBroadphaseHandle()) {
    WakeSleepersNear(p->m_aabbMin, p->m_aabbMax, except);
  } else if (const btCollisionShape* shape = object.getCollisionShape()) {
    btVector3 mn, mx;
    shape->getAabb(object.getWorldTransform(), mn, mx);
    WakeSleepersNear(mn, mx, except);
  }
}

void PhysicsWorld::Impl::WakeAllBodies() {
  for (BodyEntry* b : bodyList) Wake(*b);
}

// Does nothing for static colliders, triggers and controllers, which have objects of their own and
// no body entry.
void PhysicsWorld::Impl::WakeBodyOf(const Collider& collider) {
  if (ColliderEntry* e = collider.entry_; e && e->body) Wake(*e->body);
}

// Detaches the whole group before attaching any of it, so every collider chooses its body anew. It
// scans all colliders in the world, so the cost grows with their number.
void PhysicsWorld::Impl::ReattachBelow(const Transform* root) {
  std::vector<ColliderEntry*> list;
  for (ColliderEntry* e : entries)
    if (e->collider->transform()->IsChildOf(root)) list.push_back(e);
  for (ColliderEntry* e : list) DetachObject(*e);
  for (ColliderEntry* e : list) AttachObject(*e);
}

}  // namespace engine
