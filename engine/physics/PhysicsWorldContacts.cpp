// Which pairs of collision objects collide (the broadphase filter, the near callback and the ignored collider pairs),
// gathering the step's contacts and trigger overlaps, and delivering their enter, stay and exit callbacks.
#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

using namespace detail;

namespace {

// Delivers `fn` to every live component of `go`, catching and logging what escapes.
template <class F>
void DeliverToObject(GameObject* go, const char* what, F&& fn) {
  if (!go || go->IsDestroyed()) return;
  // The component list is copied into Refs before the first call, because a handler may add or
  // remove components of this object and that would upset a loop over the live list. A component
  // destroyed by an earlier handler then reads back as null and is passed over.
  std::vector<Ref<Component>> targets;
  for (Component* c : go->components()) targets.emplace_back(c);
  for (auto& ref : targets) {
    Component* c = ref.get();
    if (!c) continue;
    try {
      // The try block sits inside the loop, so a handler that throws costs only its own call and
      // the remaining components still get theirs.
      fn(*c);
    } catch (...) {
      Log::CurrentException(what, c);
    }
  }
}

}  // namespace

// PairFilter asks this when the broadphase is about to make a pair. The cheap tests come first,
// and the ignored pairs come last because AllIgnored walks every combination of the two objects'
// colliders.
bool PhysicsWorld::Impl::NeedPair(const btCollisionObject* a, const btCollisionObject* b) const {
  if (!a || !b || a == b) return false;
  // AsBody is null for a plain collider object, so without the first test two plain colliders
  // would compare equal here and be refused as one body.
  if (AsBody(a) && AsBody(a) == AsBody(b)) return false;
  if ((AsBody(a) && AsBody(a)->children.empty()) || (AsBody(b) && AsBody(b)->children.empty())) return false;
  const bool dynamicPair = IsDynamicBody(a) || IsDynamicBody(b);
  // One mover on either side is enough, and it may be the trigger itself. A trigger at rest in the
  // scene and a collider that no body carries therefore make no pair.
  const bool triggerPair = (IsTriggerObject(a) || IsTriggerObject(b)) && (IsMover(a) || IsMover(b));
  if (!dynamicPair && !triggerPair) return false;
  if (!LayersCollide(LayerOf(a), LayerOf(b))) return false;
  // The pair is refused only when every combination of colliders is ignored. A compound with a
  // mixed result stays a pair, and DropIgnoredPoints takes out the unwanted points later.
  return ignoredPairs.empty() || !AllIgnored(a, b);
}

bool PhysicsWorld::Impl::Ignored(std::int64_t a, std::int64_t b) const {
  // Keys are stored with the smaller id first, so the lookup orders its arguments the same way:
  // ids 7 and 3 are looked up as (3, 7), and so are 3 and 7.
  if (ignoredPairs.empty() || a == b) return false;
  return ignoredPairs.count(a < b ? std::make_pair(a, b) : std::make_pair(b, a)) != 0;
}

bool PhysicsWorld::Impl::AllIgnored(const btCollisionObject* a, const btCollisionObject* b) const {
  // `all` would stay true if one side held no colliders, so `any` records that a combination was
  // really tested. For a body with colliders 5 and 9 against collider 12, with only (5, 12)
  // ignored, the combination (9, 12) turns `all` false and the objects still pair.
  bool any = false;
  bool all = true;
  ForEachCollider(a, [&](const ColliderEntry& ea) {
    ForEachCollider(b, [&](const ColliderEntry& eb) {
      any = true;
      all = all && Ignored(ea.order, eb.order);
    });
  });
  return any && all;
}

void PhysicsWorld::Impl::DropIgnoredPoints(btBroadphasePair& pair) const {
  if (ignoredPairs.empty() || !pair.m_algorithm) return;
  btManifoldArray manifolds;
  pair.m_algorithm->getAllContactManifolds(manifolds);
  for (int i = 0; i < manifolds.size(); ++i) {
    btPersistentManifold* m = manifolds[i];
    // The loop runs downwards because removeContactPoint moves the last point into the freed slot.
    // With four points, removing point 1 puts point 3 in its place, and point 3 has already been
    // looked at.
    for (int p = m->getNumContacts() - 1; p >= 0; --p) {
      const btManifoldPoint& pt = m->getContactPoint(p);
      const ColliderEntry* ca = ResolveContact(m->getBody0(), pt.m_index0);
      const ColliderEntry* cb = ResolveContact(m->getBody1(), pt.m_index1);
      if (ca && cb && Ignored(ca->order, cb->order)) m->removeContactPoint(p);
    }
  }
}

void PhysicsWorld::Impl::SetIgnored(const Collider& a, const Collider& b, bool ignore) {
  const std::int64_t ia = a.GetInstanceID(), ib = b.GetInstanceID();
  if (ia == ib) return;
  // The new generation makes the current move candidates stale, and the note on every cell does
  // the same for gatherings controllers keep between moves. An ignore rule has no box of its own
  // that could limit the note to some cells.
  ++generation;
  NoteChangeEverywhere();
  const auto key = ia < ib ? std::make_pair(ia, ib) : std::make_pair(ib, ia);
  // The broadphase offers a refused pair again at its next update, so dropping the key is enough to collide again.
  if (ignore) {
    ignoredPairs.insert(key);
  } else {
    ignoredPairs.erase(key);
  }
  // A sleeping body on either side falls through, or finds the pair again, only when awake.
  WakeBodyOf(a);
  WakeBodyOf(b);
}

void PhysicsWorld::Impl::ForgetIgnored(std::int64_t order) {
  // The id can be in either half of a key, since keys are ordered by value and not by role, so
  // both halves are compared.
  std::erase_if(ignoredPairs, [order](const auto& key) { return key.first == order || key.second == order; });
}

bool PhysicsWorld::Impl::Live(const btCollisionObject* o) {
  if (ColliderEntry* e = AsCollider(o)) return !e->collider->IsDestroyed();
  if (BodyEntry* b = AsBody(o)) return !b->rb->IsDestroyed();
  // An object that is neither a collider nor a body counts as not live, which makes NearCallback
  // skip its pairs.
  return false;
}

void PhysicsWorld::Impl::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
  // Bullet takes a plain function here, so the world is reached through the dispatcher, which must
  // be the Dispatcher that Impl constructs.
  Impl* self = static_cast<Dispatcher&>(d).impl;
  auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  // Much of this repeats NeedPair on purpose. The filter is asked when a pair is made, but the
  // pair stays cached while the boxes overlap, so a later change of layer, trigger flag or ignored
  // pairs has to be caught here. Two controllers are also skipped, and trigger pairs are left to
  // GatherTriggers.
  const bool skip = IsTriggerObject(a) || IsTriggerObject(b) || !Live(a) || !Live(b) ||
                    !self->LayersCollide(self->LayerOf(a), self->LayerOf(b)) ||
                    (AsCollider(a) && AsCollider(a)->isController && AsCollider(b) && AsCollider(b)->isController) ||
                    (!self->ignoredPairs.empty() && self->AllIgnored(a, b));
  if (skip) {
    // The algorithm keeps its manifolds from one step to the next, so returning without clearing
    // them would leave old points for the solver to act on. It is null for a pair that has not yet
    // reached the default callback.
    if (pair.m_algorithm) {
      btManifoldArray manifolds;
      pair.m_algorithm->getAllContactManifolds(manifolds);
      bool touched = false;
      for (int i = 0; i < manifolds.size(); ++i) {
        touched = touched || manifolds[i]->getNumContacts() > 0;
        manifolds[i]->clearManifold();
      }
      // A sleeping body that stops touching something (gone, or no longer colliding with it) must move again.
      if (touched) {
        for (const btCollisionObject* o : {a, b}) {
          if (BodyEntry* body = AsBody(o); body && o->getActivationState() == ISLAND_SLEEPING) Wake(*body);
        }
      }
    }
    return;
  }
  btCollisionDispatcher::defaultNearCallback(pair, d, info);
  // Before the solver sees them: a compound may hold colliders that ignore the other object and others that do not.
  self->DropIgnoredPoints(pair);
}

// Turns a contact's shape index into a collider. For a body the index is used as a position in
// `children`, so that list has to keep the order of the compound's child shapes. With three
// children, index 2 gives the third, while -1 or 3 falls back to the first.
ColliderEntry* PhysicsWorld::Impl::ResolveContact(const btCollisionObject* o, int index) const {
  if (ColliderEntry* e = AsCollider(o)) return e;
  if (BodyEntry* b = AsBody(o)) {
    if (b->children.empty()) return nullptr;
    if (index >= 0 && index < static_cast<int>(b->children.size())) return b->children[static_cast<std::size_t>(index)];
    return b->children.front();
  }
  return nullptr;
}

Vector3 PhysicsWorld::Impl::VelocityOf(const btCollisionObject* o) const {
  if (BodyEntry* b = AsBody(o)) {
    // By the time contacts are gathered the solver has already changed a dynamic body's velocity,
    // so the one saved beforehand is reported. A kinematic body reports Bullet's current velocity,
    // and an object without a body counts as still.
    if (!b->rb->isKinematic()) return b->preVelocity;
    return FromBt(b->body->getLinearVelocity());
  }
  return Vector3::zero();
}

auto PhysicsWorld::Impl::GatherContacts() -> std::map<PairKey, ContactState> {
  std::map<PairKey, ContactState> now;
  const int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    // A pair counts as touching when its manifold holds a point at all. The distance is not
    // tested, so surfaces a little apart can be reported with a positive separation.
    if (m->getNumContacts() == 0) continue;
    const btCollisionObject* oa = m->getBody0();
    const btCollisionObject* ob = m->getBody1();
    // At least one side must be a dynamic body, so a kinematic body against a static collider or
    // another kinematic one gives no collision callbacks.
    if (!IsDynamicBody(oa) && !IsDynamicBody(ob)) continue;
    for (int p = 0; p < m->getNumContacts(); ++p) {
      const btManifoldPoint& pt = m->getContactPoint(p);
      ColliderEntry* ca = ResolveContact(oa, pt.m_index0);
      ColliderEntry* cb = ResolveContact(ob, pt.m_index1);
      if (!ca || !cb || ca == cb || ca->isController || cb->isController) continue;
      if (ca->collider->IsDestroyed() || cb->collider->IsDestroyed()) continue;
      // Bullet may list the two bodies in either order, but the key must be the same every step
      // for Dispatch to recognise the pair. If body0's collider has id 12 and body1's has id 5,
      // they are swapped and the key is (5, 12).
      const bool swap = cb->order < ca->order;
      ColliderEntry* first = swap ? cb : ca;
      ColliderEntry* second = swap ? ca : cb;
      auto [it, inserted] = now.try_emplace(PairKey{first->order, second->order});
      ContactState& st = it->second;
      // Colliders and velocities are filled in by the pair's first point only. Further points,
      // including those from another manifold of the same two colliders, are added to the same
      // state.
      if (inserted) {
        st.a = Ref<Collider>(first->collider);
        st.b = Ref<Collider>(second->collider);
        st.velocityA = VelocityOf(swap ? ob : oa);
        st.velocityB = VelocityOf(swap ? oa : ob);
        st.contacts.reserve(static_cast<std::size_t>(m->getNumContacts()));
      }
      // normalWorldOnB points from body1 towards body0; "a" sees normals from b towards a.
      Vector3 normal = FromBt(pt.m_normalWorldOnB);
      // For example, with a crate as body0 on a floor the normal is (0, 1, 0). If the floor has
      // the smaller id it becomes "a", and the stored normal is (0, -1, 0).
      if (swap) normal = -normal;
      ContactPoint cp;
      // The reported point lies midway between the two surface points, so with an overlap of 0.02
      // it is 0.01 from each surface.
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

// Repeats NeedPair's trigger test for single colliders. A broadphase pair with a body brings in
// every collider of its compound, and each is judged here by its own trigger flag and its own
// object's layer, where LayerOf would give the body's. A controller is not treated as a trigger,
// whatever its flag says.
bool PhysicsWorld::Impl::TriggerRule(const ColliderEntry& a, const ColliderEntry& b) const {
  const bool ta = !a.isController && a.collider->isTrigger();
  const bool tb = !b.isController && b.collider->isTrigger();
  if (!ta && !tb) return false;
  const bool ma = a.isController || a.attached;
  const bool mb = b.isController || b.attached;
  if (!ma && !mb) return false;
  return LayersCollide(a.collider->gameObject()->layer(), b.collider->gameObject()->layer());
}

bool PhysicsWorld::Impl::EntriesOverlap(const ColliderEntry& a, const ColliderEntry& b) const {
  if (!a.btShape || !b.btShape || !a.aabb.Intersects(b.aabb)) return false;
  const ColliderEntry* convex = &a;
  const ColliderEntry* other = &b;
  // Puts a mesh, if there is one, in `other`, so the code below can treat `convex` as a convex
  // shape. If `convex` is still a mesh after the swap, both are.
  if (convex->shape.kind == Collider::Kind::Mesh) std::swap(convex, other);
  if (convex->shape.kind == Collider::Kind::Mesh) return false;  // two meshes never overlap
  // A sphere or capsule against a box, sphere or capsule: measured directly (cores that touch overlap).
  if (other->shape.kind != Collider::Kind::Mesh) {
    Vector3 p0, p1;
    float radius = 0.0f;
    const ColliderEntry* round = convex;
    const ColliderEntry* rest = other;
    // RoundCore fills p0, p1 and radius only for a sphere or capsule. For a box against a sphere
    // the first call fails, the swap makes the sphere `round`, and the second call measures it
    // against the box. Two boxes fail both calls and go on to ConvexPair.
    if (!RoundCore(*round, p0, p1, radius)) std::swap(round, rest);
    if (RoundCore(*round, p0, p1, radius)) {
      CoreContact c;
      // ContactCore returns false for a mesh or when the cores touch. Meshes are excluded here, so
      // false can only mean a deep overlap.
      return !ContactCore(*rest, p0, p1, radius, c) || c.distance <= kTouchTolerance;
    }
  }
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
    // The convex shape's box is taken in the mesh's own frame, as processAllTriangles expects, and
    // limits which triangles are measured. If none is reached, `best` stays invalid and the result
    // is no overlap.
    cs->getAabb(other->pose.inverse() * convex->pose, mn, mx);
    static_cast<const btConcaveShape*>(other->btShape.get())->processAllTriangles(&cb, mn, mx);
    s = cb.best;
  }
  return s.valid && s.distance <= kTouchTolerance;
}

auto PhysicsWorld::Impl::GatherTriggers() -> std::map<PairKey, TriggerState> {
  std::map<PairKey, TriggerState> now;
  // The step has moved bodies since the last pair update, so boxes and pairs are refreshed before
  // the walk. Otherwise overlaps would be judged on the pairs from before the motion.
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

Collision PhysicsWorld::Impl::MakeCollision(Collider* self, Collider* other, const Vector3& selfVelocity,
                                            const Vector3& otherVelocity, const std::vector<ContactPoint>* contacts,
                                            bool flip) {
  Collision c;
  c.collider = other;
  c.rigidbody = other->attachedRigidbody();
  c.transform = c.rigidbody ? c.rigidbody->transform() : other->transform();
  c.gameObject = other->gameObject();
  // The velocity is that of the other side as seen from `self`: falling at (0, -5, 0) onto a still
  // floor gives (0, 5, 0).
  c.relativeVelocity = otherVelocity - selfVelocity;
  // Exits pass null and so carry no points. The points are stored as "a" sees them, so `flip`
  // turns the normals round when "b" is the receiver.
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

void PhysicsWorld::Impl::ForEachReceiver(Collider* c, const std::function<void(GameObject*)>& fn) {
  GameObject* own = c->gameObject();
  fn(own);
  if (Rigidbody* rb = c->attachedRigidbody()) {
    // When the collider sits on the body's own object the second call is left out, so that object
    // does not get the callback twice.
    if (rb->gameObject() != own) fn(rb->gameObject());
  }
}

void PhysicsWorld::Impl::SendCollision(Phase phase, const ContactState& st) {
  for (int side = 0; side < 2; ++side) {
    Collider* self = side == 0 ? st.a.get() : st.b.get();
    Collider* other = side == 0 ? st.b.get() : st.a.get();
    // The Refs are read again for the second side, because a handler called for the first side may
    // have destroyed either collider.
    if (!self || !other) return;
    // Objects none of whose components handles this callback are passed over (the callback would do nothing), and
    // the collision is only made when some object takes it.
    const unsigned char bit = phase == Phase::Enter  ? Component::kCollisionEnter
                              : phase == Phase::Stay ? Component::kCollisionStay
                                                     : Component::kCollisionExit;
    bool anyReceiver = false;
    ForEachReceiver(self, [&](GameObject* go) {
      anyReceiver = anyReceiver || (go && !go->IsDestroyed() && Component::AnyWantsCollision(*go, bit));
    });
    // This goes on to the other side instead of returning, since the other collider's objects may
    // still have a handler.
    if (!anyReceiver) continue;
    const Collision col =
        MakeCollision(self, other, side == 0 ? st.velocityA : st.velocityB, side == 0 ? st.velocityB : st.velocityA,
                      phase == Phase::Exit ? nullptr : &st.contacts, side == 1);
    ForEachReceiver(self, [&](GameObject* go) {
      // The tests are repeated although anyReceiver has passed: it needs only one of the objects
      // to qualify, and a handler on the first object may since have destroyed the second.
      if (!go || go->IsDestroyed() || !Component::AnyWantsCollision(*go, bit)) return;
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

void PhysicsWorld::Impl::SendTrigger(Phase phase, const TriggerState& st) {
  for (int side = 0; side < 2; ++side) {
    Collider* self = side == 0 ? st.a.get() : st.b.get();
    Collider* other = side == 0 ? st.b.get() : st.a.get();
    if (!self || !other) return;
    ForEachReceiver(self, [&](GameObject* go) {
      const char* what = phase == Phase::Enter  ? "OnTriggerEnter"
                         : phase == Phase::Stay ? "OnTriggerStay"
                                                : "OnTriggerExit";
      DeliverToObject(go, what, [&](Component& comp) {
        // Read again for each component, because the handler before it may have destroyed the
        // other collider and the callback takes a reference.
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

// Compares the last step's pairs with this step's, builds the full list of events, replaces
// `previous`, and only then calls `send`. Handlers can run game code that changes the world, so no
// map is being walked while they run.
template <class State, class Send>
void PhysicsWorld::Impl::Dispatch(std::map<PairKey, State>& previous, std::map<PairKey, State> now, Send send) {
  // What an enter or stay event takes of a pair's state: a copy of it, leaving the state kept for the next step as it
  // is; of a contact, its points are moved out (a kept state's points are never read again: an exit has none).
  auto take = [](State& st) {
    if constexpr (requires { st.contacts; }) {
      // The points are lifted out before the copy, so `taken` does not duplicate the vector. The
      // clear is needed because a moved-from vector is not guaranteed to be empty.
      auto points = std::move(st.contacts);
      st.contacts.clear();
      State taken = st;
      taken.contacts = std::move(points);
      return taken;
    } else {
      return st;
    }
  };
  // Exits first, then enters, then stays; each in pair order. Both maps are in pair order, so one walk through them
  // side by side tells which pairs are new, which stay and which left.
  std::vector<std::pair<Phase, State>> events;
  // Each old pair gives at most one exit and each new pair exactly one enter or stay, so the list
  // does not grow beyond this.
  events.reserve(previous.size() + now.size());
  std::vector<State*> stays;
  stays.reserve(now.size());
  auto leave = [&events](const State& gone) {
    if (!gone.a || !gone.b) return;  // a side was destroyed: it left without an exit
    if (!gone.a->entry_ || !gone.b->entry_) return;
    events.emplace_back(Phase::Exit, gone);
  };
  auto p = previous.begin();
  for (auto& [key, st] : now) {
    // With previous pairs (1,2) and (3,4) and current pairs (3,4) and (5,6), (1,2) sorts before
    // (3,4) and leaves, (3,4) matches and stays, and (5,6) finds nothing left to match and enters.
    for (; p != previous.end() && p->first < key; ++p) leave(p->second);
    if (p != previous.end() && !(key < p->first)) {
      ++p;
      // Stays are set aside so that they can follow all the enters. The pointers hold because map
      // nodes do not move, and they are used before `now` is moved away.
      stays.push_back(&st);
    } else {
      events.emplace_back(Phase::Enter, take(st));
    }
  }
  for (; p != previous.end(); ++p) leave(p->second);
  // The walk yields exits and enters mixed in key order. The partition must be stable, or the pair
  // order inside each group would be lost.
  std::stable_partition(events.begin(), events.end(), [](const auto& e) { return e.first == Phase::Exit; });
  for (State* st : stays) events.emplace_back(Phase::Stay, take(*st));
  // Done after the stays are taken and before anything is sent, so handlers already find the new
  // pairs in place while the events keep their own copies.
  previous = std::move(now);
  for (auto& [phase, st] : events) {
    // An earlier event's handler may have destroyed one of these colliders, and then the pair is
    // dropped.
    if (!st.a || !st.b) continue;
    send(phase, st);
  }
}

void PhysicsWorld::Impl::DeliverPairs(std::map<PairKey, ContactState> nowContacts,
                                      std::map<PairKey, TriggerState> nowTriggers) {
  // Both maps were gathered before any handler ran. A collider destroyed by a trigger handler can
  // therefore still appear among the contacts, but its Ref then reads empty and Dispatch sends
  // nothing for it.
  Dispatch(triggers, std::move(nowTriggers), [](Phase p, const TriggerState& st) { SendTrigger(p, st); });
  Dispatch(contacts, std::move(nowContacts), [](Phase p, const ContactState& st) { SendCollision(p, st); });
}

}  // namespace engine
