// Bringing colliders and bodies to their transforms' poses: only what the transform change log names and the colliders
// below a body removed since.
#include <cmath>

#include "engine/core/ObjectListing.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

using namespace detail;

std::uint64_t PhysicsWorld::Impl::Probe() {
  probe->SetLocalPosition(Vector3::zero());
  return probe->changeStamp();
}

void PhysicsWorld::Impl::SyncEntry(ColliderEntry& e) {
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
  const auto same = [](const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
  const Quaternion& q = s.rotation;
  const Quaternion& r = e.shape.rotation;
  if (same(s.position, e.shape.position) && q.x == r.x && q.y == r.y && q.z == r.z && q.w == r.w) {
    // Moved in a way that leaves it where it was (an upright controller turning, say). After a re-parenting it may
    // have come into a controller's own tree or left it, which the controller's queries pass over.
    e.stamp = e.collider->transform()->changeStamp();
    if (reparented) NoteChange(e.aabb);
    return;
  }
  // A controller's kept candidates leave out its own colliders: its own move is the one change they may pass over,
  // when nothing else changed on their cells since they were last known to be these.
  KeptMoveCandidates* kept = e.kept && e.kept->valid && !ChangedSince(e.kept->changes, e.kept->region)
                                 ? e.kept.get()
                                 : nullptr;
  SetGeometry(e, std::move(s));
  if (e.body) {
    e.body->compoundDirty = true;
  } else if (e.object) {
    // A static collider moved under or into a sleeping body wakes it where it was and where it goes.
    const bool wakes = sleepers > 0 && e.inWorld && DynamicsWorld::IsStaticCollider(e.object.get()) &&
                       e.object->hasContactResponse();
    if (wakes) WakeSleepersNear(*e.object);
    e.object->setWorldTransform(e.pose);
    e.object->setInterpolationWorldTransform(e.pose);
    if (e.inWorld) {
      world.UpdateAabb(e.object.get());
      Restage(e);
    }
    if (wakes) WakeSleepersNear(*e.object);
  }
  if (kept) kept->changes = changes;
}

void PhysicsWorld::Impl::Restage(ColliderEntry& e) {
  if (e.restage || !DynamicsWorld::IsStaticCollider(e.object.get())) return;
  e.restage = true;
  restaged.push_back(&e);
}

void PhysicsWorld::Impl::Unstage(ColliderEntry& e) {
  if (!e.restage) return;
  e.restage = false;
  std::erase(restaged, &e);
}

void PhysicsWorld::Impl::RestageMovedStatics() {
  for (ColliderEntry* e : restaged) {
    e->restage = false;
    if (!e->object || !e->inWorld) continue;
    auto* proxy = static_cast<btDbvtProxy*>(e->object->getBroadphaseHandle());
    // Only a box still in the moving set: the same box there changes no tree and searches no pairs.
    if (!proxy || proxy->stage == btDbvtBroadphase::STAGECOUNT) continue;
    const btVector3 mn = proxy->m_aabbMin;
    const btVector3 mx = proxy->m_aabbMax;
    broadphase.setAabb(proxy, mn, mx, &dispatcher);
  }
  restaged.clear();
}

void PhysicsWorld::Impl::UpdateCompoundChildren(BodyEntry& b) {
  if (!b.compound || b.compound->getNumChildShapes() != static_cast<int>(b.children.size())) {
    RebuildCompound(b);
    return;
  }
  const btTransform inv = BodyPose(b).inverse();
  bool reshaped = false;
  for (int i = 0; i < static_cast<int>(b.children.size()); ++i) {
    const btTransform rel = inv * b.children[static_cast<std::size_t>(i)]->pose;
    const btTransform& cur = b.compound->getChildTransform(i);
    if ((rel.getOrigin() - cur.getOrigin()).length2() > 1e-10f ||
        std::fabs(rel.getRotation().dot(cur.getRotation())) < 1.0f - 1e-7f) {
      b.compound->updateChildTransform(i, rel, false);
      reshaped = true;
    }
  }
  // A collider moved on the body changes its shape.
  if (reshaped) Wake(b);
  b.compound->recalculateLocalAabb();
  if (b.inWorld) world.updateSingleAabb(b.body.get());
}

void PhysicsWorld::Impl::SyncBody(BodyEntry& b) {
  const std::uint64_t s = b.rb->transform()->changeStamp();
  if (s == b.stamp) return;
  b.stamp = s;
  const btTransform pose = BodyPose(b);
  b.body->setWorldTransform(pose);
  if (!b.rb->isKinematic()) b.body->setInterpolationWorldTransform(pose);
  // Its transform was written from outside (its own steps leave the stamp seen).
  Wake(b);
  b.compoundDirty = b.compoundDirty || !b.children.empty();
  if (b.inWorld) world.updateSingleAabb(b.body.get());
}

void PhysicsWorld::Impl::RebuildIfDeep(btDbvt& tree) {
  if (tree.m_leaves < 64) return;
  int balanced = 0;
  while ((1 << balanced) < tree.m_leaves) ++balanced;
  // Insertion in random order stays within twice the balanced depth; insertion in spatial order goes far deeper.
  if (tree.maxdepth(tree.m_root) > 2 * balanced + 2) tree.optimizeTopDown(kTreeLeafBatch);
}

void PhysicsWorld::Impl::RebuildTreesAfterBatch() {
  const int added = world.staticsAdded();
  if (added < 64 || (added * 8 < world.staticColliders() && added < 1024)) return;
  world.ClearStaticsAdded();
  RebuildIfDeep(broadphase.m_sets[btDbvtBroadphase::DYNAMIC_SET]);
  rebuildFixedSet = true;
}

void PhysicsWorld::Impl::Sync() {
  RebuildTreesAfterBatch();
  // Nothing moved or changed parent since the last sync (no stamp was handed out, so the change log is empty) and
  // nothing waits to be attached again: only compounds marked since have anything to do.
  if (everSynced && reattachRoots.empty() && Transform::NewestStamp() == quietStamp &&
      Transform::HierarchyVersion() == syncedHierarchy) {
    reparented = false;
    UpdateDirtyCompounds();
    return;
  }
  reparented = Transform::HierarchyVersion() != syncedHierarchy;
  syncedHierarchy = Transform::HierarchyVersion();
  // The transform change log names what moved since the last sync: only those bodies and colliders are visited (all
  // of them on the first sync, which also covers what moved before the world existed).
  changedScratch.clear();
  Transform::TakeChangedWatched(changedScratch);
  // Nothing moved since the last sync (the probe's own change aside): the stamp read then still marks this point.
  const bool unchanged = everSynced && Transform::NewestStamp() == quietStamp && reattachRoots.empty();
  if (!everSynced) {
    for (BodyEntry* b : bodyList) SyncBody(*b);
    // Entries may be re-attached while syncing, which never adds or removes entries.
    for (std::size_t i = 0; i < entries.size(); ++i) {
      ColliderEntry& e = *entries[i];
      if (e.collider->transform()->changeStamp() != e.stamp) SyncEntry(e);
    }
  } else {
    // Bodies first, then colliders; syncing adds and removes no record, so the ones found stay valid.
    movedScratch.clear();
    for (Transform* t : changedScratch) {
      auto it = recordsInSlot[TransformSlot(t)] == 0 ? byTransform.end() : byTransform.find(t);
      if (it == byTransform.end()) {
        t->SetWatched(false);  // its record went
        continue;
      }
      if (it->second.body) SyncBody(*it->second.body);
      movedScratch.push_back(&it->second);
    }
    for (OnTransform* moved : movedScratch) {
      for (ColliderEntry* e : moved->colliders)
        if (e->collider->transform()->changeStamp() != e->stamp) SyncEntry(*e);
    }
  }
  if (!reattachRoots.empty()) {
    const std::vector<Ref<Transform>> roots = std::move(reattachRoots);
    reattachRoots.clear();
    std::vector<const Transform*> stack;
    for (const Ref<Transform>& root : roots) {
      if (const Transform* r = root.get()) stack.push_back(r);
    }
    while (!stack.empty()) {
      const Transform* t = stack.back();
      stack.pop_back();
      if (auto it = byTransform.find(t); it != byTransform.end()) {
        const std::vector<ColliderEntry*> below = it->second.colliders;
        for (ColliderEntry* e : below) SyncEntry(*e);
      }
      for (const Transform* child : t->children()) stack.push_back(child);
    }
  }
  // Syncing bodies and colliders marks compounds.
  compoundsDirty = true;
  UpdateDirtyCompounds();
  everSynced = true;
  if (!unchanged) lastProbe = Probe();
  quietStamp = Transform::NewestStamp();
}

void PhysicsWorld::Impl::UpdateDirtyCompounds() {
  if (!compoundsDirty) return;
  compoundsDirty = false;
  for (BodyEntry* b : bodyList) {
    if (!b->compoundDirty) continue;
    b->compoundDirty = false;
    UpdateCompoundChildren(*b);
  }
}

void PhysicsWorld::Impl::ControllerMoved(CharacterController& controller) {
  ColliderEntry* e = controller.entry_;
  if (!e) return;
  Transform* t = controller.transform();
  // When the controller's own move is the only change since the last sync, update it alone.
  if (everSynced && reattachRoots.empty() && t->childCount() == 0 && t->changeStamp() == lastProbe + 1) {
    SyncEntry(*e);
    lastProbe = t->changeStamp();
  }
}

}  // namespace engine

namespace engine {

using namespace detail;

namespace {

// The cell of the change grid a coordinate falls in; false when it lies too far out to be placed.
bool ChangeCell(float v, std::int64_t& cell) {
  const float c = std::floor(v / kChangeCellSize);
  if (!(std::fabs(c) < 1e9f)) return false;
  cell = static_cast<std::int64_t>(c);
  return true;
}

std::size_t ChangeSlot(std::int64_t x, std::int64_t z) {
  const auto tile = static_cast<std::uint64_t>(kChangeTile - 1);
  return static_cast<std::size_t>(((static_cast<std::uint64_t>(x) & tile) * kChangeTile) |
                                  (static_cast<std::uint64_t>(z) & tile));
}

// The cells the box covers; false when it covers too many (or cannot be placed).
bool ChangeCells(const btVector3& mn, const btVector3& mx, std::int64_t& x0, std::int64_t& x1, std::int64_t& z0,
                 std::int64_t& z1) {
  if (!ChangeCell(mn.x(), x0) || !ChangeCell(mx.x(), x1) || !ChangeCell(mn.z(), z0) || !ChangeCell(mx.z(), z1)) {
    return false;
  }
  if (!std::isfinite(mn.y()) || !std::isfinite(mx.y())) return false;
  return x1 >= x0 && z1 >= z0 && x1 - x0 < kChangeSpan &&
         z1 - z0 < kChangeSpan;
}

}  // namespace

void PhysicsWorld::Impl::NoteChange(const btVector3& mn, const btVector3& mx) {
  ++changes;
  std::int64_t x0, x1, z0, z1;
  if (!ChangeCells(mn, mx, x0, x1, z0, z1)) {
    changedEverywhere = changes;
    return;
  }
  for (std::int64_t x = x0; x <= x1; ++x)
    for (std::int64_t z = z0; z <= z1; ++z) changedCell[ChangeSlot(x, z)] = changes;
}

void PhysicsWorld::Impl::NoteChange(const Bounds& box, const Bounds* before) {
  if (!before) {
    NoteChange(box);
  } else if (before->Intersects(box)) {
    NoteChange(ToBt(Vector3::Min(box.min(), before->min())), ToBt(Vector3::Max(box.max(), before->max())));
  } else {
    NoteChange(*before);
    NoteChange(box);
  }
}

void PhysicsWorld::Impl::NoteChangeEverywhere() { changedEverywhere = ++changes; }

bool PhysicsWorld::Impl::ChangedSince(std::uint64_t mark, const Bounds& box) const {
  if (changedEverywhere > mark) return true;
  if (changes == mark) return false;
  // A little wider than the box, so that rounding cannot leave out a cell a change touching it reached.
  const btVector3 pad(0.01f, 0.01f, 0.01f);
  std::int64_t x0, x1, z0, z1;
  if (!ChangeCells(ToBt(box.min()) - pad, ToBt(box.max()) + pad, x0, x1, z0, z1)) return true;
  for (std::int64_t x = x0; x <= x1; ++x)
    for (std::int64_t z = z0; z <= z1; ++z)
      if (changedCell[ChangeSlot(x, z)] > mark) return true;
  return false;
}

bool PhysicsWorld::Impl::MoveCandidatesUnchanged(const PhysicsWorld::MoveMark& mark, const Bounds& region,
                                                 const std::vector<std::uint64_t>& state) {
  Sync();
  // Which colliders a filter takes rests on their layers too (and on the hierarchy: see SyncEntry).
  if (mark.layers != LayerVersion()) return false;
  if (ChangedSince(mark.changes, region)) return false;
  if (state.empty() || state.size() % 2 != 1 || state[0] != (directMeshSweeps ? 1u : 0u)) return false;
  // Nothing changed near the region, so every candidate is still there (a removal is noted where it was): its
  // version tells, and a collider destroyed but not yet removed is no longer taken.
  for (std::size_t i = 1; i < state.size(); i += 2) {
    const auto* e = reinterpret_cast<const ColliderEntry*>(static_cast<std::uintptr_t>(state[i]));
    if (e->version != state[i + 1] || e->collider->IsDestroyed()) return false;
  }
  return true;
}

namespace {

bool SameFilter(const PhysicsWorld::Filter& a, const PhysicsWorld::Filter& b) {
  return a.layerMask == b.layerMask && a.hitTriggers == b.hitTriggers && a.ignoreTree == b.ignoreTree &&
         a.collidingWithLayer == b.collidingWithLayer && a.ignoredWith == b.ignoredWith;
}

}  // namespace

void PhysicsWorld::Impl::GatherMoveCandidatesFor(ColliderEntry* self, const Bounds& region, const Filter& f) {
  if (!self || !keptMoveCandidates) {
    GatherMoveCandidates(region, f);
    return;
  }
  Sync();
  if (!self->kept) self->kept = std::make_unique<KeptMoveCandidates>();
  KeptMoveCandidates& k = *self->kept;
  if (k.rest > 0) {
    --k.rest;
    GatherMoveCandidates(region, f);
    return;
  }
  // Nothing changed on the kept region's cells since (its own moves aside; see SyncEntry): the colliders a gathering
  // anywhere inside it finds, whose boxes and broadphase boxes meet the region, are among those it found, with the
  // same boxes and in the same states (a removal is noted where the collider was).
  const bool inside =
      k.valid && k.layers == LayerVersion() && SameFilter(k.filter, f) && ContainsBox(k.region, region);
  const bool holds = inside && !ChangedSince(k.changes, k.region);
  if (inside && !holds && k.uses < 2) {
    k.valid = false;
    k.rest = kKeptMoveRest;
    GatherMoveCandidates(region, f);
    return;
  }
  if (holds) {
    ++k.uses;
    ++move.gathers;
    ++keptGathers;
  } else {
    k.uses = 0;
    Bounds wide = region;
    wide.Expand(2.0f * kKeptMoveMargin);
    GatherMoveCandidates(wide, f);
    k.region = wide;
    k.filter = f;
    k.entries = move.entries;
    k.changes = changes;
    k.layers = LayerVersion();
    k.valid = true;
  }
  move.region = region;
  move.filter = f;
  move.generation = generation;
  move.gathered = true;
  move.entries.clear();
  // What walking the broadphase for the region finds: the objects whose boxes in its trees meet it (a tree's inner
  // boxes hold their leaves'), then the colliders they hold whose own boxes meet it.
  const btVector3 mn = ToBt(region.min());
  const btVector3 mx = ToBt(region.max());
  for (ColliderEntry* e : k.entries) {
    if (!e->aabb.Intersects(region) || e->collider->IsDestroyed()) continue;
    const btCollisionObject* o = e->body ? (e->body->inWorld ? e->body->body.get() : nullptr)
                                         : (e->inWorld ? e->object.get() : nullptr);
    const auto* proxy = o ? static_cast<const btDbvtProxy*>(o->getBroadphaseHandle()) : nullptr;
    if (!proxy || !TestAabbAgainstAabb2(proxy->leaf->volume.Mins(), proxy->leaf->volume.Maxs(), mn, mx)) continue;
    move.entries.push_back(e);
  }
}

namespace {

bool SameVolume(const btDbvtVolume& a, const btDbvtVolume& b) {
  const btVector3 &an = a.Mins(), &ax = a.Maxs(), &bn = b.Mins(), &bx = b.Maxs();
  return an.x() == bn.x() && an.y() == bn.y() && an.z() == bn.z() && ax.x() == bx.x() && ax.y() == bx.y() &&
         ax.z() == bx.z();
}

}  // namespace

btBroadphaseProxy* detail::Broadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                           void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                           btDispatcher* dispatcher) {
  btBroadphaseProxy* proxy = btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup,
                                                           collisionFilterMask, dispatcher);
  Changed(static_cast<btDbvtProxy*>(proxy)->leaf->volume);
  return proxy;
}

void detail::Broadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
  Changed(static_cast<btDbvtProxy*>(proxy)->leaf->volume);
  btDbvtBroadphase::destroyProxy(proxy, dispatcher);
}

void detail::Broadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                         btDispatcher* dispatcher) {
  auto* p = static_cast<btDbvtProxy*>(proxy);
  if (p->stage != STAGECOUNT && p->leaf->volume.Contain(btDbvtVolume::FromMM(aabbMin, aabbMax))) {
    // In the moving set and within its widened box in the tree (most often the same box again, as each step sets
    // every mover's): Bullet then changes no tree and searches no pairs; it takes the box and moves the proxy to the
    // head of the current stage's list. That alone, done the same way.
    ++m_updates_call;
    btDbvtProxy*& was = m_stageRoots[p->stage];
    if (p->links[0]) {
      p->links[0]->links[1] = p->links[1];
    } else {
      was = p->links[1];
    }
    if (p->links[1]) p->links[1]->links[0] = p->links[0];
    p->m_aabbMin = aabbMin;
    p->m_aabbMax = aabbMax;
    p->stage = m_stageCurrent;
    btDbvtProxy*& now = m_stageRoots[m_stageCurrent];
    p->links[0] = nullptr;
    p->links[1] = now;
    if (now) now->links[0] = p;
    now = p;
    return;
  }
  const btDbvtVolume was = p->leaf->volume;
  btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
  const btDbvtVolume& now = p->leaf->volume;
  if (SameVolume(was, now)) return;
  Changed(was);
  Changed(now);
}

void detail::Broadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
  // The update moves the boxes not set during the last two from the moving set into the fixed one, where a box is
  // held as it was set rather than widened: the widened one is where such a box changes.
  if (changed) {
    for (btDbvtProxy* p = m_stageRoots[(m_stageCurrent + 1) % STAGECOUNT]; p; p = p->links[1]) Changed(p->leaf->volume);
  }
  btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
}

}  // namespace engine
