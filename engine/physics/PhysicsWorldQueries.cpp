// Scene queries: rays, sphere and capsule casts, overlaps, and a character controller's move: its candidates, sweeps,
// penetration tests and rays.
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btContinuousConvexCollision.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsGeometry.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/QueryBoundsTest.h"

namespace engine {

using namespace detail;

namespace {

float ClampDistance(float d) {
  if (!(d >= 0.0f)) return 0.0f;
  return std::min(d, Physics::kMaxQueryDistance);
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

// The half size of the box round a query capsule (a sphere when p0 == p1), as MakeQueryShape makes it.
Vector3 QueryHalfBox(const Vector3& p0, const Vector3& p1, float radius) {
  const float r = std::max(radius, 1e-4f);
  const Vector3 h = (p1 - p0) * 0.5f;
  return Vector3(std::fabs(h.x) + r, std::fabs(h.y) + r, std::fabs(h.z) + r);
}

// Sweeps that stay farther than this from a collider's box cannot touch it (Bullet's cast stops within a millimetre).
constexpr float kSweepClearance = 0.01f;

// The contact of two rounded cores from their closest points (in the collider's frame): the distance between
// the rounded surfaces, the unit normal from the collider towards the query and the point on the collider's
// surface, both left in that frame. False when the points coincide (no direction to give).
bool RoundedContact(const Vector3& onQuery, const Vector3& onCollider, float queryMargin, float colliderMargin,
                    float& distance, btVector3& normal, btVector3& point) {
  const Vector3 between = onQuery - onCollider;
  const float length = between.magnitude();
  if (!(length > 1e-5f)) return false;
  const Vector3 n = between / length;
  distance = length - queryMargin - colliderMargin;
  normal = ToBt(n);
  point = ToBt(onCollider + n * colliderMargin);
  return true;
}

// TrianglesInBox's walk, handing each triangle to `visit` in turn until it returns false.
template <class Visit>
bool VisitTrianglesInBox(const MeshShapeData& mesh, const btVector3& scaling, const btVector3& boxMin,
                         const btVector3& boxMax, Visit&& visit) {
  if (!mesh.shape || !mesh.array || mesh.array->getNumSubParts() != 1) return false;
  btOptimizedBvh* bvh = mesh.shape->getOptimizedBvh();
  if (!bvh || !bvh->isQuantized()) return false;
  const auto& nodes = bvh->getQuantizedNodeArray();
  if (nodes.size() == 0) return false;
  // The box in the unscaled mesh's frame, as the scaled shape carries it over (a negative scale swaps the sides).
  const btVector3 inverse(1.f / scaling.getX(), 1.f / scaling.getY(), 1.f / scaling.getZ());
  btVector3 localMin, localMax;
  for (int i = 0; i < 3; ++i) {
    localMin[i] = scaling[i] >= 0. ? boxMin[i] * inverse[i] : boxMax[i] * inverse[i];
    localMax[i] = scaling[i] <= 0. ? boxMin[i] * inverse[i] : boxMax[i] * inverse[i];
  }
  localMin[3] = 0.f;
  localMax[3] = 0.f;
  unsigned short qMin[3], qMax[3];
  bvh->quantizeWithClamp(qMin, localMin, 0);
  bvh->quantizeWithClamp(qMax, localMax, 1);
  const btQuantizedBvhNode* node = &nodes[0];
  const int end = node->isLeafNode() ? 1 : node->getEscapeIndex();
  if (end > nodes.size()) return false;
  const btVector3& meshScaling = mesh.array->getScaling();
  const float* vertices = mesh.vertices.data();
  const int* indices = mesh.indices.data();
  const int triangles = static_cast<int>(mesh.indices.size() / 3);
  auto meets = [&](const btQuantizedBvhNode& n) {
    return qMin[0] <= n.m_quantizedAabbMax[0] && qMax[0] >= n.m_quantizedAabbMin[0] &&
           qMin[2] <= n.m_quantizedAabbMax[2] && qMax[2] >= n.m_quantizedAabbMin[2] &&
           qMin[1] <= n.m_quantizedAabbMax[1] && qMax[1] >= n.m_quantizedAabbMin[1];
  };
  // False once the visitor has had enough.
  auto take = [&](const btQuantizedBvhNode& n) {
    const int t = n.getTriangleIndex();
    if (t >= triangles) return true;
    MeshTriangle tri;
    for (int j = 2; j >= 0; --j) {
      const float* v = vertices + 3 * static_cast<std::size_t>(indices[3 * t + j]);
      tri.corner[j] =
          btVector3(v[0] * meshScaling.getX(), v[1] * meshScaling.getY(), v[2] * meshScaling.getZ()) * scaling;
    }
    return static_cast<bool>(visit(static_cast<const MeshTriangle&>(tri)));
  };
  // A small box looks only at the leaves binned in the few cells it covers: in the tree's order, those whose own
  // boxes meet it are the ones the walk below reaches.
  const MeshShapeData::LeafGrid& grid = mesh.grid;
  if (grid.cells > 0) {
    const int x0 = qMin[0] >> grid.shift, x1 = qMax[0] >> grid.shift;
    const int z0 = qMin[2] >> grid.shift, z1 = qMax[2] >> grid.shift;
    if ((x1 - x0 + 1) * (z1 - z0 + 1) <= 4) {
      if (x0 == x1 && z0 == z1) {
        const std::size_t c = static_cast<std::size_t>(z0 * grid.cells + x0);
        for (int k = grid.start[c]; k < grid.start[c + 1]; ++k) {
          const btQuantizedBvhNode& n = node[grid.nodes[static_cast<std::size_t>(k)]];
          if (meets(n) && !take(n)) return true;
        }
        return true;
      }
      thread_local std::vector<int> found;
      found.clear();
      for (int z = z0; z <= z1; ++z) {
        for (int x = x0; x <= x1; ++x) {
          const std::size_t c = static_cast<std::size_t>(z * grid.cells + x);
          for (int k = grid.start[c]; k < grid.start[c + 1]; ++k) {
            const int i = grid.nodes[static_cast<std::size_t>(k)];
            if (meets(node[i])) found.push_back(i);
          }
        }
      }
      std::sort(found.begin(), found.end());
      found.erase(std::unique(found.begin(), found.end()), found.end());
      for (const int i : found) {
        if (!take(node[i])) return true;
      }
      return true;
    }
  }
  // The tree in its stored order: a node whose box misses the query is passed over with all it holds (an inner
  // node's escape index counts the nodes below it, the root's all of them).
  for (int i = 0; i < end;) {
    const btQuantizedBvhNode& n = node[i];
    const bool overlap = meets(n);
    const bool leaf = n.isLeafNode();
    if (leaf && overlap && !take(n)) return true;
    i += (overlap || leaf) ? 1 : n.getEscapeIndex();
  }
  return true;
}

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
  const float inverse[3] = {dir.x == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir.x, dir.y == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir.y,
                            dir.z == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir.z};
  const float from[3] = {origin.x, origin.y, origin.z};
  const float pad[3] = {fat.x, fat.y, fat.z};
  // Narrows [t0, t1] to where the ray is between a box's faces on one axis; false once it is empty.
  auto slab = [&](int i, float lo, float hi, float& t0, float& t1) {
    float a = (lo - pad[i] - from[i]) * inverse[i];
    float b = (hi + pad[i] - from[i]) * inverse[i];
    if (a > b) std::swap(a, b);
    if (a > t0) t0 = a;
    if (b < t1) t1 = b;
    return !(t0 > t1);
  };
  auto enter = [&](const btDbvtNode* n, float limit) -> float {
    const btVector3& mn = n->volume.Mins();
    const btVector3& mx = n->volume.Maxs();
    float t0 = 0.0f, t1 = limit;
    if (!slab(0, mn.x(), mx.x(), t0, t1) || !slab(1, mn.y(), mx.y(), t0, t1) || !slab(2, mn.z(), mx.z(), t0, t1)) {
      return -1.0f;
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

template <class Visit>
void PhysicsWorld::Impl::BoxTree(const Bounds& box, Visit&& visit) {
  const btVector3 mn = ToBt(box.min());
  const btVector3 mx = ToBt(box.max());
  auto meets = [&](const btDbvtNode* n) { return TestAabbAgainstAabb2(n->volume.Mins(), n->volume.Maxs(), mn, mx); };
  for (const btDbvt& tree : broadphase.m_sets) {
    if (!tree.m_root || !meets(tree.m_root)) continue;
    // Only nodes whose boxes meet the query are stacked (children in order, the second visited first).
    boxStack.clear();
    boxStack.push_back(tree.m_root);
    while (!boxStack.empty()) {
      const btDbvtNode* node = boxStack.back();
      boxStack.pop_back();
      if (node->isleaf()) {
        visit(static_cast<const btCollisionObject*>(static_cast<btDbvtProxy*>(node->data)->m_clientObject));
        continue;
      }
      if (meets(node->childs[0])) boxStack.push_back(node->childs[0]);
      if (meets(node->childs[1])) boxStack.push_back(node->childs[1]);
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
  } else {
    q.shape = std::make_unique<btCapsuleShape>(r, len);
    q.rotation = ToBt(Quaternion::FromToRotation(Vector3::up(), axis));
  }
  q.halfAabb = QueryHalfBox(p0, p1, radius);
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
  if (best.valid && best.distance <= enough) return;
  btTriangleShape t(tri[0], tri[1], tri[2]);
  t.setMargin(0.0f);
  Separation s = ConvexPair(query, queryPose, &t, meshPose);
  if (s.valid && s.distance < best.distance) best = s;
}

PhysicsWorld::Impl::Separation PhysicsWorld::Impl::SeparationTo(const ColliderEntry& e, const QueryShape& q,
                                                                const btTransform& pose, float enough) const {
  if (!e.btShape) return {};
  if (e.shape.kind != Collider::Kind::Mesh) {
    return ConvexPair(q.shape.get(), pose, static_cast<const btConvexShape*>(e.btShape.get()), e.pose);
  }
  auto* mesh = static_cast<const btConcaveShape*>(e.btShape.get());
  TriangleSeparation cb;
  cb.query = q.shape.get();
  cb.queryPose = pose;
  cb.meshPose = e.pose;
  cb.enough = enough;
  btVector3 mn, mx;
  q.shape->getAabb(e.pose.inverse() * pose, mn, mx);
  const btVector3 pad(0.01f, 0.01f, 0.01f);
  // The triangles the mesh shape's own walk would hand over, in its order, leaving off once one is near enough.
  if (directMeshSweeps && e.mesh && mesh->getShapeType() == SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE) {
    const btVector3& scaling = static_cast<const btScaledBvhTriangleMeshShape*>(mesh)->getLocalScaling();
    const bool walked = VisitTrianglesInBox(*e.mesh, scaling, mn - pad, mx + pad, [&](const MeshTriangle& tri) {
      btVector3 corners[3] = {tri.corner[0], tri.corner[1], tri.corner[2]};
      cb.processTriangle(corners, 0, 0);
      return !(cb.best.valid && cb.best.distance <= enough);
    });
    if (walked) return cb.best;
  }
  mesh->processAllTriangles(&cb, mn - pad, mx + pad);
  return cb.best;
}

bool PhysicsWorld::Impl::Touches(const ColliderEntry& e, const QueryShape& q, const btTransform& pose) const {
  if (!e.btShape) return false;
  if (e.shape.kind == Collider::Kind::Mesh) {
    const Separation s = SeparationTo(e, q, pose, kTouchTolerance);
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
  Sync();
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
  Sync();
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
  Sync();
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
  Sync();
  out.clear();
  if (!(radius >= 0.0f) || limit == 0) return;
  const Vector3 center = (p0 + p1) * 0.5f;
  const Bounds box(center, QueryHalfBox(p0, p1, radius) * 2.0f);
  const float slack = QueryBoundsTest::SlackFor(center, radius);
  const bool directOverlapTests = detail::directOverlapTests;
  // Colliders whose box lies clear of the capsule or wholly inside it need no exact test; the Bullet shape for the
  // rest is made when the first of them comes.
  std::optional<QueryShape> q;
  btTransform pose;
  thread_local std::vector<ColliderEntry*> found;
  found.clear();
  // The few colliders that pass the filter and meet the box are measured out of the walk's loop.
  auto measure = [&](ColliderEntry& e) __attribute__((noinline)) {
    const QueryBoundsTest::Side side = QueryBoundsTest::Classify(p0, p1, radius, e.aabb, slack);
    if (side == QueryBoundsTest::Side::Outside) return;
    // A mesh is a surface that may hold no triangle: only built solids are taken on their box.
    if (side == QueryBoundsTest::Side::Inside && e.btShape && e.shape.kind != Collider::Kind::Mesh) {
      found.push_back(&e);
      return;
    }
    // A box, sphere or capsule measured directly from the capsule's core: clear of the touch by more than the same
    // slack, it is taken as the box test above takes it.
    if (directOverlapTests && e.shape.kind != Collider::Kind::Mesh) {
      CoreContact c;
      if (!ContactCore(e, p0, p1, radius, c)) {
        if (e.btShape) found.push_back(&e);  // the cores meet
        return;
      }
      if (c.distance > kTouchTolerance + slack) return;
      if (c.distance < kTouchTolerance - slack) {
        found.push_back(&e);
        return;
      }
    }
    if (!q) {
      q.emplace(MakeQueryShape(p0, p1, radius));
      pose = q->At(center);
    }
    if (Touches(e, *q, pose)) found.push_back(&e);
  };
  BoxTree(box, [&](const btCollisionObject* o) {
    ForEachCollider(o, [&](ColliderEntry& e) {
      if (Accept(e, f) && e.aabb.Intersects(box)) measure(e);
    });
  });
  std::sort(found.begin(), found.end(),
            [](const ColliderEntry* a, const ColliderEntry* b) { return a->order < b->order; });
  found.erase(std::unique(found.begin(), found.end()), found.end());
  for (ColliderEntry* e : found) {
    if (out.size() >= limit) break;
    out.push_back(e->collider);
  }
}

bool PhysicsWorld::Impl::RaycastCollider(const Collider& collider, const Ray& ray, float maxDistance, RaycastHit& hit) {
  Sync();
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

void PhysicsWorld::Impl::GatherMoveCandidates(const Bounds& region, const Filter& f) {
  Sync();
  move.region = region;
  move.filter = f;
  move.entries.clear();
  move.generation = generation;
  ++move.gathers;
  move.gathered = true;
  BoxTree(region, [this](const btCollisionObject* o) {
    ForEachCollider(o, [this](ColliderEntry& e) {
      if (Accept(e, move.filter) && e.aabb.Intersects(move.region)) move.entries.push_back(&e);
    });
  });
  // A body's compound is one object: its colliders come once each.
  std::sort(move.entries.begin(), move.entries.end(),
            [](const ColliderEntry* a, const ColliderEntry* b) { return a->order < b->order; });
  move.entries.erase(std::unique(move.entries.begin(), move.entries.end()), move.entries.end());
}

void PhysicsWorld::Impl::MoveCandidatesState(std::vector<std::uint64_t>& out) const {
  out.clear();
  // The switches that choose how the queries measure, then each candidate (by address and version, in order).
  out.push_back((directMeshSweeps ? 1u : 0u));
  for (const ColliderEntry* e : move.entries) {
    out.push_back(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(e)));
    out.push_back(e->version);
  }
}

void PhysicsWorld::Impl::RefreshMoveCandidates(const Bounds& box) {
  Sync();
  if (move.gathered && move.generation == generation && ContainsBox(move.region, box)) return;
  Bounds region = move.gathered ? move.region : box;
  region.Encapsulate(box);
  GatherMoveCandidates(region, move.filter);
}

const PhysicsWorld::Impl::QueryShape& PhysicsWorld::Impl::MoveShape(const Vector3& p0, const Vector3& p1,
                                                                    float radius) {
  // Only its size and axis matter: a query shape is placed at each use.
  const Vector3 axis = p1 - p0;
  const Vector3 was = move.shapePoint1 - move.shapePoint0;
  if (!move.shape || move.shapeRadius != radius || was.x != axis.x || was.y != axis.y || was.z != axis.z) {
    move.shape = std::make_unique<QueryShape>(MakeQueryShape(p0, p1, radius));
    move.shapePoint0 = p0;
    move.shapePoint1 = p1;
    move.shapeRadius = radius;
  }
  return *move.shape;
}

bool PhysicsWorld::Impl::RoundCore(const ColliderEntry& e, Vector3& p0, Vector3& p1, float& radius) {
  if (!e.btShape) return false;
  if (e.shape.kind == Collider::Kind::Sphere) {
    p0 = p1 = FromBt(e.pose.getOrigin());
    radius = static_cast<const btSphereShape*>(e.btShape.get())->getRadius();
    return true;
  }
  if (e.shape.kind == Collider::Kind::Capsule) {
    const auto* capsule = static_cast<const btCapsuleShape*>(e.btShape.get());
    btVector3 half(0, 0, 0);
    half[capsule->getUpAxis()] = capsule->getHalfHeight();
    p0 = FromBt(e.pose(-half));
    p1 = FromBt(e.pose(half));
    radius = capsule->getRadius();
    return true;
  }
  return false;
}

bool PhysicsWorld::Impl::ContactCore(const ColliderEntry& e, const Vector3& p0, const Vector3& p1, float radius,
                                     CoreContact& out) const {
  if (!e.btShape) return false;
  // Everything in the collider's frame: the capsule's core is the segment p0-p1 rounded by its radius.
  const btVector3 a0 = e.pose.invXform(ToBt(p0));
  const btVector3 a1 = e.pose.invXform(ToBt(p1));
  const float queryMargin = std::max(radius, 1e-4f);
  Vector3 onQuery, onCollider;
  float colliderMargin = 0.0f;
  switch (e.shape.kind) {
    case Collider::Kind::Box: {
      const auto* box = static_cast<const btBoxShape*>(e.btShape.get());
      colliderMargin = box->getMargin();
      PhysicsGeometry::ClosestPointsOfSegmentAndBox(FromBt(a0), FromBt(a1), FromBt(box->getHalfExtentsWithoutMargin()),
                                                    onQuery, onCollider);
      break;
    }
    case Collider::Kind::Sphere: {
      colliderMargin = static_cast<const btSphereShape*>(e.btShape.get())->getRadius();
      onCollider = Vector3::zero();
      onQuery = PhysicsGeometry::ClosestPointOnSegment(FromBt(a0), FromBt(a1), onCollider);
      break;
    }
    case Collider::Kind::Capsule: {
      const auto* capsule = static_cast<const btCapsuleShape*>(e.btShape.get());
      colliderMargin = capsule->getRadius();
      const int up = capsule->getUpAxis();
      const float height = capsule->getHalfHeight();
      const Vector3 half(up == 0 ? height : 0.0f, up == 1 ? height : 0.0f, up == 2 ? height : 0.0f);
      PhysicsGeometry::ClosestPointsOfSegments(FromBt(a0), FromBt(a1), -half, half, onQuery, onCollider);
      break;
    }
    case Collider::Kind::Mesh:
      return false;
  }
  if (!RoundedContact(onQuery, onCollider, queryMargin, colliderMargin, out.distance, out.normal, out.point)) {
    return false;
  }
  out.normal = e.pose.getBasis() * out.normal;
  out.point = e.pose(out.point);
  return true;
}

bool PhysicsWorld::Impl::SweptCoreClear(const ColliderEntry& e, const Vector3& p0, const Vector3& p1, float radius,
                                        const Vector3& motion, float clearance) const {
  if (!sweepCulls || !e.btShape) return false;
  // An upright capsule (or a sphere) and an upright core segment (or a point): every point of one is at least as far
  // from every point of the other as their axes are apart across, and the way across from the core's axis to the
  // capsule's, as the capsule moves, is a point's distance to a segment.
  if (p0.x != p1.x || p0.z != p1.z) return false;
  float colliderMargin = 0.0f;
  float along = 0.0f;  // the core's half length
  if (e.shape.kind == Collider::Kind::Sphere) {
    colliderMargin = static_cast<const btSphereShape*>(e.btShape.get())->getRadius();
  } else if (e.shape.kind == Collider::Kind::Capsule) {
    const auto* capsule = static_cast<const btCapsuleShape*>(e.btShape.get());
    const btVector3 up = e.pose.getBasis().getColumn(capsule->getUpAxis());
    if (up.x() != 0.0f || up.z() != 0.0f) return false;
    colliderMargin = capsule->getRadius();
    along = capsule->getHalfHeight();
  } else {
    return false;
  }
  const btVector3& origin = e.pose.getOrigin();
  const float dx = origin.x() - p0.x, dz = origin.z() - p0.z;
  const float mx = motion.x, mz = motion.z;
  const float mm = mx * mx + mz * mz;
  const float t = mm > 0.0f ? std::clamp((dx * mx + dz * mz) / mm, 0.0f, 1.0f) : 0.0f;
  const float ex = dx - t * mx, ez = dz - t * mz;
  const float across2 = ex * ex + ez * ez;
  const float touching = clearance + std::max(radius, 1e-4f) + colliderMargin;
  if (!(across2 > touching * touching)) return false;
  // What rounding may take off a measured distance: a fraction of the largest coordinate or length involved (a few
  // float steps of it, many times over).
  const float scale = std::max({std::fabs(p0.x), std::fabs(p0.y), std::fabs(p0.z), std::fabs(origin.x()),
                                std::fabs(origin.y()), std::fabs(origin.z()),
                                std::fabs(mx) + std::fabs(motion.y) + std::fabs(mz) + std::fabs(p1.y - p0.y) + along,
                                1.0f});
  const float needed = touching + 2e-5f * scale;
  return across2 > needed * needed;
}

template <class ContactAt>
PhysicsWorld::Impl::SweepResult PhysicsWorld::Impl::Advance(const Vector3& motion, ContactAt&& contactAt,
                                                            float& fraction, CoreContact& c, float limit) {
  // The steps of btContinuousConvexCollision::calcTimeOfImpact, for a shape that moves without turning.
  constexpr float kWithin = 0.001f;
  constexpr int kMaxIterations = 64;
  const btVector3 closing = -ToBt(motion);  // the collider's motion relative to the capsule
  if (closing.length() == 0.0f) return SweepResult::Miss;
  if (!contactAt(Vector3::zero(), c)) return SweepResult::AskBullet;
  float lambda = 0.0f;
  float lastLambda = 0.0f;
  int iterations = 0;
  if (closing.dot(c.normal) <= SIMD_EPSILON) return SweepResult::Miss;
  while (c.distance > kWithin) {
    const float speed = closing.dot(c.normal);
    // Moving apart (or alongside): the distance only grows from here.
    if (speed <= SIMD_EPSILON) return SweepResult::Miss;
    lambda += c.distance / speed;
    // It only grows from here.
    if (lambda > limit || lambda < 0.0f) return SweepResult::Miss;
    if (lambda <= lastLambda) return SweepResult::Miss;
    lastLambda = lambda;
    if (!contactAt(motion * lambda, c)) return SweepResult::AskBullet;
    if (++iterations > kMaxIterations) return SweepResult::Miss;
  }
  fraction = lambda;
  return SweepResult::Hit;
}

PhysicsWorld::Impl::SweepResult PhysicsWorld::Impl::SweepCore(const ColliderEntry& e, const Vector3& p0,
                                                              const Vector3& p1, float radius, const Vector3& motion,
                                                              float& fraction, btVector3& normal,
                                                              btVector3& point) const {
  // Kept farther than the advancement's millimetre all along: every step would find it apart, and miss.
  if (SweptCoreClear(e, p0, p1, radius, motion, 0.001f)) return SweepResult::Miss;
  CoreContact c;
  const SweepResult r = Advance(
      motion,
      [&](const Vector3& shift, CoreContact& out) { return ContactCore(e, p0 + shift, p1 + shift, radius, out); },
      fraction, c);
  if (r == SweepResult::Hit) {
    normal = c.normal;
    point = c.point;
  }
  return r;
}

bool detail::TrianglesInBox(const MeshShapeData& mesh, const btVector3& scaling, const btVector3& boxMin,
                            const btVector3& boxMax, std::vector<MeshTriangle>& out) {
  return VisitTrianglesInBox(mesh, scaling, boxMin, boxMax, [&](const MeshTriangle& tri) {
    out.push_back(tri);
    return true;
  });
}

bool PhysicsWorld::Impl::SweepMesh(const ColliderEntry& e, const Vector3& p0, const Vector3& p1, float radius,
                                   const Vector3& motion, bool& hit, float& fraction, btVector3& normal,
                                   btVector3& point) {
  if (!e.btShape || e.btShape->getShapeType() != SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE) return false;
  const auto* mesh = static_cast<const btConcaveShape*>(e.btShape.get());
  const QueryShape& q = MoveShape(p0, p1, radius);
  const Vector3 center = (p0 + p1) * 0.5f;
  const btTransform from = q.At(center);
  const btTransform to = q.At(center + motion);
  // The triangles btCollisionWorld::objectQuerySingle hands its per-triangle cast, in its order: those whose boxes
  // meet the box round the whole cast, in the mesh's frame.
  const btTransform toLocal = e.pose.inverse();
  const btVector3 fromLocal = toLocal * from.getOrigin();
  const btVector3 endLocal = toLocal * to.getOrigin();
  btVector3 shapeMin, shapeMax;
  q.shape->getAabb(btTransform(toLocal.getBasis() * to.getBasis()), shapeMin, shapeMax);
  btVector3 boxMin = fromLocal, boxMax = fromLocal;
  boxMin.setMin(endLocal);
  boxMax.setMax(endLocal);
  sweepTriangles.clear();
  const btVector3& scaling = static_cast<const btScaledBvhTriangleMeshShape*>(mesh)->getLocalScaling();
  if (!e.mesh || !TrianglesInBox(*e.mesh, scaling, boxMin + shapeMin, boxMax + shapeMax, sweepTriangles)) {
    struct Collect : btTriangleCallback {
      std::vector<MeshTriangle>* out;
      void processTriangle(btVector3* tri, int, int) override {
        out->push_back(MeshTriangle{{tri[0], tri[1], tri[2]}});
      }
    } collect;
    collect.out = &sweepTriangles;
    mesh->processAllTriangles(&collect, boxMin + shapeMin, boxMax + shapeMax);
  }

  // Each triangle in the mesh's frame, where the capsule's segment and motion are carried over.
  const Vector3 a0 = FromBt(toLocal(ToBt(p0)));
  const Vector3 a1 = FromBt(toLocal(ToBt(p1)));
  const Vector3 motionLocal = FromBt(toLocal.getBasis() * ToBt(motion));
  const Vector3 centerLocal = (a0 + a1) * 0.5f;
  const float queryMargin = std::max(radius, 1e-4f);
  const float triangleMargin = mesh->getMargin();
  constexpr float kStartClearance = 0.01f;
  // A triangle whose box the capsule's box never comes within a centimetre of cannot stop it.
  const Vector3 reach = QueryHalfBox(a0, a1, radius) + Vector3::one() * (triangleMargin + 0.01f);
  const float scale = std::max({std::fabs(centerLocal.x), std::fabs(centerLocal.y), std::fabs(centerLocal.z),
                                 motionLocal.magnitude(), (a1 - a0).magnitude(), 1.0f});
  const float clearance = queryMargin + triangleMargin + kStartClearance + 0.01f + 1e-4f * scale;
  // As Bullet's callbacks keep them: of the triangles met first, the last one taken.
  float best = 1.0f;
  hit = false;
  for (const MeshTriangle& tri : sweepTriangles) {
    const Vector3 a = FromBt(tri.corner[0]), b = FromBt(tri.corner[1]), c = FromBt(tri.corner[2]);
    float t0, t1;
    if (!PhysicsGeometry::RayAabb(centerLocal, motionLocal, Vector3::Min(Vector3::Min(a, b), c) - reach,
                                  Vector3::Max(Vector3::Max(a, b), c) + reach, t0, t1) ||
        t1 < 0.0f || t0 > best) {
      continue;  // out of reach, or reached only after the nearest triangle met so far
    }
    // Kept clear of it all along the sweep, by more than the start's clearance and a rounding margin: every step
    // below would find it apart and moving on, and miss.
    if (PhysicsGeometry::SweptSegmentClearOfTriangle(a0, a1, motionLocal, a, b, c, clearance)) continue;
    CoreContact contact;
    float f = 1.0f;
    bool start = true;
    const SweepResult r = Advance(
        motionLocal,
        [&](const Vector3& shift, CoreContact& out) {
          Vector3 onSegment, onTriangle;
          if (!PhysicsGeometry::ClosestPointsOfSegmentAndTriangle(a0 + shift, a1 + shift, a, b, c, onSegment,
                                                                  onTriangle)) {
            return false;
          }
          // In the mesh's frame until it is kept.
          if (!RoundedContact(onSegment, onTriangle, queryMargin, triangleMargin, out.distance, out.normal,
                              out.point)) {
            return false;
          }
          // Starting in or against the triangle, Bullet's answer rests on its penetration solver: ask it.
          if (start && out.distance < kStartClearance) return false;
          start = false;
          return true;
        },
        f, contact, best);
    btVector3 n, p;
    if (r == SweepResult::Hit) {
      n = e.pose.getBasis() * contact.normal;
      p = e.pose(contact.point);
    } else if (r == SweepResult::AskBullet) {
      // As btTriangleConvexcastCallback::processTriangle casts one triangle.
      btTriangleShape shape(tri.corner[0], tri.corner[1], tri.corner[2]);
      shape.setMargin(triangleMargin);
      btVoronoiSimplexSolver simplex;
      btGjkEpaPenetrationDepthSolver epa;
      btContinuousConvexCollision caster(q.shape.get(), &shape, &simplex, &epa);
      btConvexCast::CastResult result;
      result.m_fraction = 1.0f;
      result.m_allowedPenetration = 0.0f;
      if (!caster.calcTimeOfImpact(from, to, e.pose, e.pose, result)) continue;
      if (!(result.m_normal.length2() > 0.0001f)) continue;
      f = result.m_fraction;
      n = result.m_normal.normalized();
      p = result.m_hitPoint;
    } else {
      continue;
    }
    if (f < 1.0f && f <= best) {
      best = f;
      normal = n;
      point = p;
      hit = true;
    }
  }
  fraction = best;
  return true;
}

bool PhysicsWorld::Impl::SweepMoveCandidate(ColliderEntry& e, const Vector3& p0, const Vector3& p1, float radius,
                                            const Vector3& dir, float maxDistance, const Vector3& pad,
                                            RaycastHit& out) {
  // CastEntry's steps (BlockIfDeeper), with the cast itself computed directly for boxes, spheres and capsules.
  if (!e.btShape) return false;
  const Vector3 origin = (p0 + p1) * 0.5f;
  float t0, t1;
  if (!PhysicsGeometry::RayAabb(origin, dir, e.aabb.min() - pad, e.aabb.max() + pad, t0, t1)) return false;
  if (t1 < 0.0f || t0 > maxDistance) return false;
  t0 = t0 > 0.0f ? std::max(0.0f, t0 - 0.02f) : 0.0f;
  t1 = std::min(t1, maxDistance);
  if (t1 <= t0) return false;
  const Vector3 from = dir * t0;
  float fraction = 1.0f;
  btVector3 normal, point;
  SweepResult r;
  if (e.shape.kind == Collider::Kind::Mesh) {
    bool hit = false;
    if (!directMeshSweeps || !SweepMesh(e, p0 + from, p1 + from, radius, dir * t1 - from, hit, fraction, normal, point)) {
      r = SweepResult::AskBullet;
    } else {
      r = hit ? SweepResult::Hit : SweepResult::Miss;
    }
  } else {
    r = SweepCore(e, p0 + from, p1 + from, radius, dir * t1 - from, fraction, normal, point);
  }
  if (r == SweepResult::AskBullet) {
    return CastEntry(e, MoveShape(p0, p1, radius), origin, dir, maxDistance, StartInside::BlockIfDeeper, out);
  }
  // As Bullet's object query takes it: a hit at the very end of the cast is none.
  if (r == SweepResult::Miss || !(fraction < 1.0f)) return false;
  const float distance = t0 + fraction * (t1 - t0);
  if (distance > maxDistance) return false;
  Vector3 n = FromBt(normal).normalized();
  if (Vector3::Dot(n, dir) > 0.0f) n = -n;
  out = MakeHit(e, FromBt(point), n, distance);
  return true;
}

bool PhysicsWorld::Impl::SweepCapsule(const Vector3& p0, const Vector3& p1, float radius, const Vector3& direction,
                                      float maxDistance, RaycastHit& hit) {
  if (!(radius >= 0.0f)) return false;
  const Vector3 dir = direction.normalized();
  if (dir.sqrMagnitude() < 0.5f) return false;
  const float len = ClampDistance(maxDistance);
  // The box the capsule sweeps through.
  const Vector3 half = QueryHalfBox(p0, p1, radius);
  const Vector3 start = (p0 + p1) * 0.5f;
  const Vector3 end = start + dir * len;
  Bounds swept;
  swept.SetMinMax(Vector3::Min(start, end) - half, Vector3::Max(start, end) + half);
  swept.Expand(2.0f * kSweepClearance);
  RefreshMoveCandidates(swept);
  bool found = false;
  // Bounds::Intersects with the swept box's corners taken once.
  const Vector3 sweptMin = swept.min(), sweptMax = swept.max();
  const Vector3 pad = half + Vector3(0.02f, 0.02f, 0.02f);
  for (ColliderEntry* e : move.entries) {
    const Vector3 lo = e->aabb.min(), hi = e->aabb.max();
    if (!(lo.x <= sweptMax.x && hi.x >= sweptMin.x && lo.y <= sweptMax.y && hi.y >= sweptMin.y &&
          lo.z <= sweptMax.z && hi.z >= sweptMin.z)) {
      continue;
    }
    RaycastHit h;
    if (!SweepMoveCandidate(*e, p0, p1, radius, dir, len, pad, h)) continue;
    if (!found || h.distance < hit.distance ||
        (h.distance == hit.distance && h.collider->GetInstanceID() < hit.collider->GetInstanceID())) {
      hit = h;
      found = true;
    }
  }
  return found;
}

auto PhysicsWorld::Impl::CapsulePenetrations(const Vector3& p0, const Vector3& p1, float radius)
    -> const std::vector<Penetration>& {
  std::vector<Penetration>& out = move.penetrations;
  out.clear();
  const Vector3 center = (p0 + p1) * 0.5f;
  const Bounds box(center, QueryHalfBox(p0, p1, radius) * 2.0f);
  RefreshMoveCandidates(box);
  for (ColliderEntry* e : move.entries) {
    if (!e->aabb.Intersects(box)) continue;
    // Clear of it by more than a rounding error: no need for Bullet's penetration depth.
    if (SweptCoreClear(*e, p0, p1, radius, Vector3::zero(), 1e-5f)) continue;
    CoreContact c;
    if (ContactCore(*e, p0, p1, radius, c) && c.distance > 1e-5f) continue;
    const QueryShape& q = MoveShape(p0, p1, radius);
    const Separation s = SeparationTo(*e, q, q.At(center));
    if (!s.valid || s.distance >= 0.0f) continue;
    Penetration p;
    p.collider = e->collider;
    p.normal = FromBt(s.normal).normalized();
    p.depth = -s.distance;
    if (p.normal.sqrMagnitude() < 0.5f) continue;
    out.push_back(p);
  }
  // The entries are in creation order already.
  return out;
}

bool PhysicsWorld::Impl::RaycastMoveCandidates(const Ray& ray, float maxDistance, RaycastHit& hit) {
  const float len = ClampDistance(maxDistance);
  const Vector3 dir = ray.direction;
  if (dir.sqrMagnitude() < 0.5f) return false;
  Bounds box;
  box.SetMinMax(Vector3::Min(ray.origin, ray.origin + dir * len), Vector3::Max(ray.origin, ray.origin + dir * len));
  RefreshMoveCandidates(box);
  bool found = false;
  float best = len;
  std::int64_t bestOrder = 0;
  ColliderEntry* bestEntry = nullptr;
  Vector3 bestNormal;
  for (ColliderEntry* e : move.entries) {
    float t;
    Vector3 n;
    if (!RayEntry(*e, ray.origin, dir, best, t, n)) continue;
    if (!found || t < best || (t == best && e->order < bestOrder)) {
      found = true;
      best = t;
      bestOrder = e->order;
      bestEntry = e;
      bestNormal = n;
    }
  }
  if (!found) return false;
  hit = MakeHit(*bestEntry, ray.origin + dir * best, bestNormal, best);
  return true;
}

}  // namespace engine
