// Scene queries: rays, sphere and capsule casts, overlaps, and the character controller's sweep and penetration test.
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsGeometry.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

using namespace detail;

namespace {

float ClampDistance(float d) {
  if (!(d >= 0.0f)) return 0.0f;
  return std::min(d, Physics::kMaxQueryDistance);
}

struct AabbVisitor : btBroadphaseAabbCallback {
  std::function<void(const btCollisionObject*)> visit;
  bool process(const btBroadphaseProxy* proxy) override {
    visit(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
};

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

}  // namespace

bool PhysicsWorld::Impl::Accept(const ColliderEntry& e, const Filter& f) const {
  const Collider* c = e.collider;
  if (c->IsDestroyed() || !e.btShape) return false;
  if (!f.hitTriggers && !e.isController && c->isTrigger()) return false;
  const int layer = c->gameObject()->layer();
  if (layer < 0 || layer > 31 || (static_cast<unsigned>(f.layerMask) & (1u << layer)) == 0) return false;
  if (f.collidingWithLayer >= 0 && !LayersCollide(f.collidingWithLayer, layer)) return false;
  if (f.ignoreTree && c->transform()->IsChildOf(f.ignoreTree)) return false;
  if (f.ignoredWith && Ignored(f.ignoredWith->GetInstanceID(), e.order)) return false;
  return true;
}

template <class Visit>
void PhysicsWorld::Impl::RayTree(const Vector3& origin, const Vector3& dir, const Vector3& fat, float& maxT,
                                 Visit&& visit) {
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

bool PhysicsWorld::Impl::RayEntry(ColliderEntry& e, const Vector3& origin, const Vector3& dir, float maxDistance,
                                  float& t, Vector3& normal) {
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

RaycastHit PhysicsWorld::Impl::MakeHit(ColliderEntry& e, const Vector3& point, const Vector3& normal, float distance) {
  RaycastHit h;
  h.point = point;
  h.normal = normal;
  h.distance = distance;
  h.collider = e.collider;
  h.rigidbody = e.isController ? nullptr : e.attached;  // current: every query syncs first
  h.transform = h.rigidbody ? h.rigidbody->transform() : e.collider->transform();
  return h;
}

void PhysicsWorld::Impl::SortHits(std::vector<RaycastHit>& hits) {
  std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.collider->GetInstanceID() < b.collider->GetInstanceID();
  });
}

PhysicsWorld::Impl::QueryShape PhysicsWorld::Impl::MakeQueryShape(const Vector3& p0, const Vector3& p1, float radius) {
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

PhysicsWorld::Impl::Separation PhysicsWorld::Impl::ConvexPair(const btConvexShape* a, const btTransform& ta,
                                                              const btConvexShape* b, const btTransform& tb) {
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

void PhysicsWorld::Impl::TriangleSeparation::processTriangle(btVector3* tri, int, int) {
  btTriangleShape t(tri[0], tri[1], tri[2]);
  t.setMargin(0.0f);
  Separation s = ConvexPair(query, queryPose, &t, meshPose);
  if (s.valid && s.distance < best.distance) best = s;
}

PhysicsWorld::Impl::Separation PhysicsWorld::Impl::SeparationTo(const ColliderEntry& e, const QueryShape& q,
                                                                const btTransform& pose) const {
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

bool PhysicsWorld::Impl::Touches(const ColliderEntry& e, const QueryShape& q, const btTransform& pose) const {
  if (!e.btShape) return false;
  if (e.shape.kind == Collider::Kind::Mesh) {
    const Separation s = SeparationTo(e, q, pose);
    return s.valid && s.distance <= kTouchTolerance;
  }
  // Whether they touch, not how deep: GJK alone answers, without the penetration depth a separation would compute.
  // It measures the shapes' cores (a sphere's centre, a capsule's segment, a box shrunk by its margin), so the
  // margins come off the distance.
  const auto* other = static_cast<const btConvexShape*>(e.btShape.get());
  btGjkEpaSolver2::sResults results;
  if (!btGjkEpaSolver2::Distance(q.shape.get(), pose, other, e.pose, btVector3(0, 1, 0), results)) {
    if (results.status == btGjkEpaSolver2::sResults::Penetrating) return true;
    const Separation s = SeparationTo(e, q, pose);  // GJK gave up: measure the slow way
    return s.valid && s.distance <= kTouchTolerance;
  }
  return results.distance - (q.shape->getMargin() + other->getMargin()) <= kTouchTolerance;
}

bool PhysicsWorld::Impl::CastEntry(ColliderEntry& e, const QueryShape& q, const Vector3& origin, const Vector3& dir,
                                   float maxDistance, StartInside mode, RaycastHit& out) {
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
      if (Touches(e, q, q.At(origin))) {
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

bool PhysicsWorld::Impl::RaycastClosest(const Ray& ray, float maxDistance, const Filter& f, RaycastHit& hit) {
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

void PhysicsWorld::Impl::RaycastAll(const Ray& ray, float maxDistance, const Filter& f, std::vector<RaycastHit>& out) {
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

void PhysicsWorld::Impl::Cast(const Vector3& p0, const Vector3& p1, float radius, const Vector3& direction,
                              float maxDistance, const Filter& f, StartInside mode, bool closestOnly,
                              std::vector<RaycastHit>& out) {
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

void PhysicsWorld::Impl::Overlap(const Vector3& p0, const Vector3& p1, float radius, const Filter& f,
                                 std::vector<Collider*>& out, std::size_t limit) {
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
      if (Touches(e, q, pose)) found.push_back(&e);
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

void PhysicsWorld::Impl::Penetrations(const Vector3& p0, const Vector3& p1, float radius, const Filter& f,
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

bool PhysicsWorld::Impl::RaycastCollider(const Collider& collider, const Ray& ray, float maxDistance, RaycastHit& hit) {
  Sync(false);
  ColliderEntry* e = collider.entry_;
  if (!e || collider.IsDestroyed()) return false;
  const float len = ClampDistance(maxDistance);
  if (ray.direction.sqrMagnitude() < 0.5f) return false;
  float t;
  Vector3 n;
  if (!RayEntry(*e, ray.origin, ray.direction, len, t, n)) return false;
  hit = MakeHit(*e, ray.origin + ray.direction * t, n, t);
  return true;
}

}  // namespace engine
