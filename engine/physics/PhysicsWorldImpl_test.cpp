#include "engine/physics/PhysicsWorldImpl.h"

#include <gtest/gtest.h>

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsGeometry.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

using detail::MeshTriangle;

// A bumpy grid with raised cells and loose triangles at any angle, some of them long and thin, so that the tree has
// leaves of every size and boxes that overlap a great deal.
std::unique_ptr<detail::MeshShapeData> RandomMesh(std::mt19937& rng, int cells) {
  auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  auto m = std::make_unique<detail::MeshShapeData>();
  for (int z = 0; z <= cells; ++z) {
    for (int x = 0; x <= cells; ++x) {
      m->vertices.insert(m->vertices.end(), {static_cast<float>(x) - cells * 0.5f,
                                             uniform(0, 1) < 0.1f ? uniform(0.5f, 3) : uniform(0, 0.3f),
                                             static_cast<float>(z) - cells * 0.5f});
    }
  }
  for (int z = 0; z < cells; ++z) {
    for (int x = 0; x < cells; ++x) {
      const int i = z * (cells + 1) + x;
      m->indices.insert(m->indices.end(), {i, i + cells + 1, i + 1, i + 1, i + cells + 1, i + cells + 2});
    }
  }
  for (int t = 0; t < cells; ++t) {
    const int first = static_cast<int>(m->vertices.size() / 3);
    const float spread = t % 3 == 0 ? cells * 0.5f : 1.5f;
    const float cx = uniform(-cells * 0.5f, cells * 0.5f), cy = uniform(-1, 3), cz = uniform(-cells * 0.5f, cells * 0.5f);
    for (int k = 0; k < 3; ++k) {
      m->vertices.insert(m->vertices.end(), {cx + uniform(-spread, spread), cy + uniform(-1.5f, 1.5f),
                                             cz + uniform(-spread, spread)});
    }
    m->indices.insert(m->indices.end(), {first, first + 1, first + 2});
  }
  detail::BuildMeshShape(*m);
  return m;
}

struct Collect : btTriangleCallback {
  std::vector<MeshTriangle> out;
  void processTriangle(btVector3* tri, int, int) override { out.push_back(MeshTriangle{{tri[0], tri[1], tri[2]}}); }
};

bool Same(const btVector3& a, const btVector3& b) { return a.x() == b.x() && a.y() == b.y() && a.z() == b.z(); }

// The tree walked here (or its leaves binned in a grid) must hand over exactly what the scaled mesh shape's own walk
// does: the same triangles with the same corners in the same order, for boxes of every size (small ones read one or
// a few cells, large ones walk the tree; some lie beyond the mesh) and scales of either sign.
TEST(PhysicsWorldImplTest, TrianglesInBoxMatchTheScaledMeshShapesOwnWalk) {
  std::mt19937 rng(314);
  auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  int found = 0, empty = 0;
  for (int m = 0; m < 24; ++m) {
    SCOPED_TRACE(m);
    const int cells = m % 4 == 0 ? 1 : 4 + m;
    const auto mesh = RandomMesh(rng, cells);
    // Bullet's inner boxes hold their children's, so the leaves are binned (the walk is then only the fallback).
    EXPECT_GT(mesh->grid.cells, 0);
    btVector3 scaling(uniform(0.3f, 2.5f), uniform(0.3f, 2.5f), uniform(0.3f, 2.5f));
    for (int axis = 0; axis < 3; ++axis) {
      if (m % (axis + 2) == 1) scaling[axis] = -scaling[axis];
    }
    btScaledBvhTriangleMeshShape scaled(mesh->shape.get(), scaling);
    // Round the mesh and a little beyond it.
    const float ex = 0.7f * cells * std::fabs(scaling.x()) + 1, ez = 0.7f * cells * std::fabs(scaling.z()) + 1;
    for (int q = 0; q < 200; ++q) {
      SCOPED_TRACE(q);
      const btVector3 center(uniform(-ex, ex), uniform(-4, 6), uniform(-ez, ez));
      const float size = q % 10 == 0 ? uniform(5, 40) : uniform(0.01f, 2.5f);
      const btVector3 half(uniform(0, size), uniform(0, size), uniform(0, size));
      Collect library;
      scaled.processAllTriangles(&library, center - half, center + half);
      std::vector<MeshTriangle> walked;
      ASSERT_TRUE(detail::TrianglesInBox(*mesh, scaling, center - half, center + half, walked));
      ASSERT_EQ(walked.size(), library.out.size());
      for (std::size_t i = 0; i < walked.size(); ++i) {
        for (int k = 0; k < 3; ++k) ASSERT_TRUE(Same(walked[i].corner[k], library.out[i].corner[k])) << i << " " << k;
      }
      (walked.empty() ? empty : found) += 1;
    }
  }
  EXPECT_GT(found, 1200);
  EXPECT_GT(empty, 500);
}

// The world's broadphase against Bullet's own under random boxes set again, nudged, moved far, added and removed,
// with pair updates between: the same boxes, stages, stage lists, trees and pairs throughout, and every change of a
// box the trees hold told, covering where it was and where it went.
TEST(BroadphaseTest, TakesBoxesAsBulletsOwnDoesAndTellsWhereTheTreesChanged) {
  std::mt19937 rng(7);
  auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  btDbvtBroadphase plain;
  detail::Broadphase ours;
  for (btDbvtBroadphase* b : {&plain, static_cast<btDbvtBroadphase*>(&ours)}) b->m_fupdates = 0;
  struct Told {
    btVector3 min, max;
  };
  std::vector<Told> told;
  ours.changed = [&](const btVector3& mn, const btVector3& mx) { told.push_back({mn, mx}); };
  std::vector<btBroadphaseProxy*> a, b;
  std::vector<btVector3> lo, hi;
  auto add = [&] {
    const btVector3 c(uniform(-30, 30), uniform(0, 5), uniform(-30, 30));
    const btVector3 h(uniform(0.2f, 2), uniform(0.2f, 2), uniform(0.2f, 2));
    void* user = reinterpret_cast<void*>(static_cast<std::uintptr_t>(a.size() + 1));
    a.push_back(plain.createProxy(c - h, c + h, 0, user, 1, -1, nullptr));
    b.push_back(ours.createProxy(c - h, c + h, 0, user, 1, -1, nullptr));
    lo.push_back(c - h);
    hi.push_back(c + h);
  };
  auto same = [](const btVector3& x, const btVector3& y) { return x.x() == y.x() && x.y() == y.y() && x.z() == y.z(); };
  auto covers = [](const Told& t, const btDbvtVolume& v) {
    return t.min.x() <= v.Mins().x() && t.min.y() <= v.Mins().y() && t.min.z() <= v.Mins().z() &&
           t.max.x() >= v.Maxs().x() && t.max.y() >= v.Maxs().y() && t.max.z() >= v.Maxs().z();
  };
  auto index = [&](const std::vector<btBroadphaseProxy*>& list, const btBroadphaseProxy* p) {
    return std::find(list.begin(), list.end(), p) - list.begin();
  };
  for (int i = 0; i < 60; ++i) add();
  int fast = 0, moved = 0;
  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE(step);
    std::vector<btDbvtVolume> before;
    for (btBroadphaseProxy* p : b) before.push_back(static_cast<btDbvtProxy*>(p)->leaf->volume);
    told.clear();
    const int op = static_cast<int>(rng() % 20);
    const std::size_t i = rng() % a.size();
    if (op == 0) {
      plain.calculateOverlappingPairs(nullptr);
      ours.calculateOverlappingPairs(nullptr);
    } else if (op == 1 && a.size() > 20) {
      plain.destroyProxy(a[i], nullptr);
      ours.destroyProxy(b[i], nullptr);
      ASSERT_EQ(told.size(), 1u);
      EXPECT_TRUE(covers(told[0], before[i]));
      a.erase(a.begin() + static_cast<long>(i));
      b.erase(b.begin() + static_cast<long>(i));
      lo.erase(lo.begin() + static_cast<long>(i));
      hi.erase(hi.begin() + static_cast<long>(i));
      continue;
    } else if (op == 2) {
      add();
      ASSERT_EQ(told.size(), 1u);
      EXPECT_TRUE(covers(told[0], static_cast<btDbvtProxy*>(b.back())->leaf->volume));
      continue;
    } else {
      // Mostly the same box again or a nudge within the widened one; now and then a move out of it or far away.
      const float reach = op < 12 ? 0.0f : op < 17 ? 0.03f : op < 19 ? 1.5f : 40.0f;
      const btVector3 d(uniform(-reach, reach), uniform(-reach, reach) * 0.2f, uniform(-reach, reach));
      lo[i] += d;
      hi[i] += d;
      const auto* p = static_cast<btDbvtProxy*>(b[i]);
      const bool within = p->stage != btDbvtBroadphase::STAGECOUNT &&
                          p->leaf->volume.Contain(btDbvtVolume::FromMM(lo[i], hi[i]));
      plain.setAabb(a[i], lo[i], hi[i], nullptr);
      ours.setAabb(b[i], lo[i], hi[i], nullptr);
      ++(within ? fast : moved);
    }
    // Every box the trees hold that changed was told, where it was and where it is.
    for (std::size_t k = 0; k < b.size(); ++k) {
      const btDbvtVolume& now = static_cast<btDbvtProxy*>(b[k])->leaf->volume;
      if (same(now.Mins(), before[k].Mins()) && same(now.Maxs(), before[k].Maxs())) continue;
      bool was = false, is = false;
      for (const Told& t : told) {
        was = was || covers(t, before[k]);
        is = is || covers(t, now);
      }
      EXPECT_TRUE(was && is) << k;
    }
    // The same state as Bullet's own.
    ASSERT_EQ(plain.m_stageCurrent, ours.m_stageCurrent);
    for (std::size_t k = 0; k < a.size(); ++k) {
      const auto* pa = static_cast<btDbvtProxy*>(a[k]);
      const auto* pb = static_cast<btDbvtProxy*>(b[k]);
      ASSERT_EQ(pa->stage, pb->stage) << k;
      ASSERT_TRUE(same(pa->m_aabbMin, pb->m_aabbMin) && same(pa->m_aabbMax, pb->m_aabbMax)) << k;
      ASSERT_TRUE(same(pa->leaf->volume.Mins(), pb->leaf->volume.Mins()) &&
                  same(pa->leaf->volume.Maxs(), pb->leaf->volume.Maxs()))
          << k;
    }
    for (int stage = 0; stage <= btDbvtBroadphase::STAGECOUNT; ++stage) {
      std::vector<long> la, lb;
      for (btDbvtProxy* p = plain.m_stageRoots[stage]; p; p = p->links[1]) la.push_back(index(a, p));
      for (btDbvtProxy* p = ours.m_stageRoots[stage]; p; p = p->links[1]) lb.push_back(index(b, p));
      ASSERT_EQ(la, lb) << "stage " << stage;
    }
    for (int set = 0; set < 2; ++set) {
      ASSERT_EQ(plain.m_sets[set].m_leaves, ours.m_sets[set].m_leaves);
      ASSERT_EQ(plain.m_sets[set].maxdepth(plain.m_sets[set].m_root), ours.m_sets[set].maxdepth(ours.m_sets[set].m_root));
    }
    const btBroadphasePairArray& pa = plain.getOverlappingPairCache()->getOverlappingPairArray();
    const btBroadphasePairArray& pb = ours.getOverlappingPairCache()->getOverlappingPairArray();
    ASSERT_EQ(pa.size(), pb.size());
    for (int k = 0; k < pa.size(); ++k) {
      ASSERT_EQ(index(a, pa[k].m_pProxy0), index(b, pb[k].m_pProxy0)) << k;
      ASSERT_EQ(index(a, pa[k].m_pProxy1), index(b, pb[k].m_pProxy1)) << k;
    }
  }
  // Both ways were taken often.
  EXPECT_GT(fast, 300);
  EXPECT_GT(moved, 100);
}


// The controller's sweeps and penetration tests pass over colliders they show to lie clear; what they answer must be
// what measuring every candidate answers, to the bit. Shapes of every kind, turned at random, crowd round the capsule,
// which is often placed to pass or rest within a few centimetres of one of them, near the origin and far from it.
class SweepCullTest : public testing::EngineTest {
 protected:
  void TearDown() override {
    detail::sweepCulls = true;
    testing::EngineTest::TearDown();
  }
};

TEST_F(SweepCullTest, SweepsAndPenetrationsAnswerAsMeasuringEveryCandidate) {
  std::mt19937 rng(2718);
  auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  auto vary = [&](float amount) {
    return Vector3(uniform(-amount, amount), uniform(-amount, amount), uniform(-amount, amount));
  };
  auto sameBits = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  auto sameVector = [&](const Vector3& a, const Vector3& b) {
    return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z);
  };
  PhysicsWorld& world = PhysicsWorld::Get();
  const PhysicsWorld::Filter all;
  int hits = 0, near = 0, penetrations = 0, queries = 0;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const Vector3 origin = round % 3 == 0 ? Vector3(uniform(-400, 400), uniform(-50, 50), uniform(-400, 400))
                                          : Vector3::zero();
    std::vector<GameObject*> placed;
    std::vector<Collider*> shapes;
    for (int k = 0; k < 7; ++k) {
      GameObject* go = GameObject::Create("shape");
      go->transform()->SetPositionAndRotation(origin + vary(2.5f),
                                              k % 2 == 0 ? Quaternion::Euler(vary(180.0f)) : Quaternion::identity());
      Collider* c = nullptr;
      switch ((k + round) % 4) {
        case 0: {
          BoxCollider* box = go->AddComponent<BoxCollider>();
          box->SetSize({uniform(0.05f, 3), uniform(0.05f, 3), uniform(0.05f, 3)});
          c = box;
          break;
        }
        case 1: {
          SphereCollider* sphere = go->AddComponent<SphereCollider>();
          sphere->SetRadius(uniform(0.05f, 1.2f));
          c = sphere;
          break;
        }
        case 2: {
          CapsuleCollider* capsule = go->AddComponent<CapsuleCollider>();
          capsule->SetRadius(uniform(0.05f, 0.8f));
          capsule->SetHeight(uniform(0.1f, 3));
          capsule->SetDirection(k % 3);
          c = capsule;
          break;
        }
        default: {
          CharacterController* controller = go->AddComponent<CharacterController>();
          controller->SetRadius(uniform(0.2f, 0.5f));
          controller->SetHeight(uniform(1.0f, 2.0f));
          c = controller;
          break;
        }
      }
      placed.push_back(go);
      shapes.push_back(c);
    }
    for (int q = 0; q < 120; ++q) {
      SCOPED_TRACE(q);
      ++queries;
      const float radius = uniform(0.1f, 0.6f);
      const Vector3 axis = Vector3::up() * (q % 9 == 0 ? 0.0f : uniform(0.05f, 0.8f));
      Vector3 dir(uniform(-1, 1), q % 3 == 0 ? 0.0f : uniform(-1, 1), uniform(-1, 1));
      if (q % 5 == 0) dir = Vector3(0, q % 2 == 0 ? -1.0f : 1.0f, 0);
      dir.Normalize();
      const float distance = uniform(0.01f, 3);
      Vector3 center = origin + vary(4.0f);
      if (q % 2 == 0) {
        // Rest, or pass, a few centimetres from (or just into) one shape.
        Collider* shape = shapes[static_cast<std::size_t>(q / 2) % shapes.size()];
        const Vector3 from = center;
        const Vector3 surface = shape->ClosestPoint(from);
        Vector3 out = from - surface;
        if (out.sqrMagnitude() < 1e-8f) out = Vector3::up();
        out.Normalize();
        center = surface + out * (radius + axis.magnitude() * std::fabs(out.y) + uniform(-0.01f, 0.04f));
        if (q % 4 == 0) center -= dir * uniform(0.0f, distance);
      }
      const Vector3 p0 = center - axis, p1 = center + axis;
      world.GatherMoveCandidates(Bounds(center, Vector3::one() * (2 * (distance + 4))), all);

      detail::sweepCulls = false;
      RaycastHit plain;
      const bool plainFound = world.SweepCapsule(p0, p1, radius, dir, distance, plain);
      const std::vector<PhysicsWorld::Penetration> plainOverlaps = world.CapsulePenetrations(p0, p1, radius);
      detail::sweepCulls = true;
      RaycastHit culled;
      const bool culledFound = world.SweepCapsule(p0, p1, radius, dir, distance, culled);
      const std::vector<PhysicsWorld::Penetration> culledOverlaps = world.CapsulePenetrations(p0, p1, radius);

      ASSERT_EQ(culledFound, plainFound);
      if (plainFound) {
        ++hits;
        ASSERT_EQ(culled.collider, plain.collider);
        ASSERT_TRUE(sameBits(culled.distance, plain.distance)) << culled.distance << " " << plain.distance;
        ASSERT_TRUE(sameVector(culled.normal, plain.normal));
        ASSERT_TRUE(sameVector(culled.point, plain.point));
      }
      ASSERT_EQ(culledOverlaps.size(), plainOverlaps.size());
      for (std::size_t i = 0; i < plainOverlaps.size(); ++i) {
        ++penetrations;
        ASSERT_EQ(culledOverlaps[i].collider, plainOverlaps[i].collider);
        ASSERT_TRUE(sameBits(culledOverlaps[i].depth, plainOverlaps[i].depth));
        ASSERT_TRUE(sameVector(culledOverlaps[i].normal, plainOverlaps[i].normal));
      }
      // Misses that came within a few centimetres of a shape: where a cull that reached too far would show.
      if (!plainFound) {
        for (Collider* shape : shapes) {
          const Vector3 end = center + dir * distance;
          const Vector3 mid = PhysicsGeometry::ClosestPointOnSegment(center, end, shape->ClosestPoint(center));
          if ((shape->ClosestPoint(mid) - mid).magnitude() < radius + axis.magnitude() + 0.05f) {
            ++near;
            break;
          }
        }
      }
    }
    for (GameObject* go : placed) DestroyImmediate(go);
  }
  EXPECT_GT(hits, 1500);
  EXPECT_GT(near, 500);
  EXPECT_GT(penetrations, 300);
  EXPECT_EQ(queries, 60 * 120);
}

// Logs every collision callback it receives into one list shared by all of them.
class CollisionLog : public Behaviour {
  ZOR_COMPONENT(CollisionLog)

 public:
  struct Event {
    int step;
    int phase;  // 0 exit, 1 enter, 2 stay
    std::int64_t self, other;
    int contacts;
  };
  static std::vector<Event>& Events() {
    static std::vector<Event> events;
    return events;
  }
  static int& CurrentStep() {
    static int step = 0;
    return step;
  }
  void OnCollisionEnter(const Collision& c) override { Log(1, c); }
  void OnCollisionStay(const Collision& c) override { Log(2, c); }
  void OnCollisionExit(const Collision& c) override { Log(0, c); }

 private:
  void Log(int phase, const Collision& c) {
    const std::int64_t self = GetComponent<Collider>() ? GetComponent<Collider>()->GetInstanceID() : 0;
    Events().push_back({CurrentStep(), phase, self, c.collider ? c.collider->GetInstanceID() : 0, c.contactCount()});
  }
};

class ContactDeliveryTest : public testing::EngineTest {};

// Bodies fall, bounce, roll and are pushed about among boxes and each other, so that contacts begin, stay and end in
// every step. Each step's callbacks come as exits, then enters, then stays, each in the order of the pairs; a pair's
// callbacks run enter, stays, exit; and every enter and stay carries its points.
TEST_F(ContactDeliveryTest, CallbacksComeInPhaseAndPairOrderWithTheirPoints) {
  std::mt19937 rng(4242);
  auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  CollisionLog::Events().clear();
  GameObject* floor = GameObject::Create("floor");
  floor->transform()->SetPosition({0, -0.5f, 0});
  floor->AddComponent<BoxCollider>()->SetSize({30, 1, 30});
  floor->AddComponent<CollisionLog>();
  for (int i = 0; i < 6; ++i) {
    GameObject* go = GameObject::Create("block");
    go->transform()->SetPositionAndRotation({uniform(-4, 4), uniform(0.2f, 0.8f), uniform(-4, 4)},
                                            Quaternion::Euler(0, uniform(0, 90), uniform(-20, 20)));
    go->AddComponent<BoxCollider>()->SetSize({uniform(0.5f, 2), uniform(0.4f, 1.5f), uniform(0.5f, 2)});
    if (i % 2 == 0) go->AddComponent<CollisionLog>();
  }
  std::vector<Rigidbody*> bodies;
  for (int i = 0; i < 14; ++i) {
    GameObject* go = GameObject::Create("body");
    go->transform()->SetPosition({uniform(-4, 4), uniform(1, 6), uniform(-4, 4)});
    if (i % 2 == 0) {
      go->AddComponent<SphereCollider>()->SetRadius(uniform(0.2f, 0.6f));
    } else {
      go->AddComponent<BoxCollider>()->SetSize({uniform(0.3f, 1), uniform(0.3f, 1), uniform(0.3f, 1)});
    }
    go->AddComponent<CollisionLog>();
    bodies.push_back(go->AddComponent<Rigidbody>());
  }
  for (int step = 0; step < 600; ++step) {
    CollisionLog::CurrentStep() = step;
    if (step % 20 == 0) {
      for (Rigidbody* rb : bodies) {
        if (uniform(0, 1) < 0.4f) rb->AddForce(Vector3(uniform(-6, 6), uniform(0, 9), uniform(-6, 6)), ForceMode::VelocityChange);
      }
    }
    Step(0.02f);
  }
  const auto& events = CollisionLog::Events();
  std::map<std::pair<std::int64_t, std::int64_t>, int> last;  // a receiver's last phase with the other
  int counts[3] = {0, 0, 0};
  for (std::size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& e = events[i];
    ++counts[e.phase];
    if (e.phase != 0) {
      ASSERT_GT(e.contacts, 0) << "step " << e.step;
    }
    const auto key = std::make_pair(e.self, e.other);
    const auto it = last.find(key);
    const int before = it == last.end() ? 0 : it->second;
    if (e.phase == 1) {
      ASSERT_EQ(before, 0) << "step " << e.step;  // enters after nothing or an exit
    } else {
      ASSERT_NE(before, 0) << "step " << e.step;  // stays and exits after an enter or a stay
    }
    last[key] = e.phase;
    if (i == 0 || events[i - 1].step != e.step) continue;
    const auto& p = events[i - 1];
    ASSERT_LE(p.phase, e.phase) << "step " << e.step;
    if (p.phase == e.phase) {
      const auto pair = [](const CollisionLog::Event& x) { return std::minmax(x.self, x.other); };
      ASSERT_LE(pair(p), pair(e)) << "step " << e.step;
    }
  }
  EXPECT_GT(counts[0], 50);
  EXPECT_GT(counts[1], 50);
  EXPECT_GT(counts[2], 2000);
}

// Overlap queries measure boxes, spheres and capsules near their surface directly and ask Bullet's distance only
// within the slack of touching: the colliders found must be those Bullet's distance finds for every one. Shapes of
// every kind, turned at random, lie round spheres and capsules of every size, many within a few centimetres of
// touching, near the origin and far from it.
class OverlapShortcutTest : public testing::EngineTest {
 protected:
  void TearDown() override {
    detail::directOverlapTests = true;
    testing::EngineTest::TearDown();
  }
};

TEST_F(OverlapShortcutTest, OverlapsFindWhatBulletsDistanceFinds) {
  std::mt19937 rng(1618);
  auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  auto vary = [&](float amount) {
    return Vector3(uniform(-amount, amount), uniform(-amount, amount), uniform(-amount, amount));
  };
  PhysicsWorld& world = PhysicsWorld::Get();
  const PhysicsWorld::Filter all;
  int found = 0, missed = 0, near = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const Vector3 origin = round % 3 == 0 ? Vector3(uniform(-300, 300), uniform(-30, 30), uniform(-300, 300))
                                          : Vector3::zero();
    std::vector<GameObject*> placed;
    std::vector<Collider*> shapes;
    for (int k = 0; k < 12; ++k) {
      GameObject* go = GameObject::Create("shape");
      go->transform()->SetPositionAndRotation(origin + vary(3.0f),
                                              k % 2 == 0 ? Quaternion::Euler(vary(180.0f)) : Quaternion::identity());
      Collider* c = nullptr;
      if (k % 4 == 0) {
        BoxCollider* box = go->AddComponent<BoxCollider>();
        box->SetSize({uniform(0.05f, 3), uniform(0.05f, 3), uniform(0.05f, 3)});
        c = box;
      } else if (k % 4 == 1) {
        SphereCollider* sphere = go->AddComponent<SphereCollider>();
        sphere->SetRadius(uniform(0.05f, 1.2f));
        c = sphere;
      } else if (k % 4 == 2) {
        CapsuleCollider* capsule = go->AddComponent<CapsuleCollider>();
        capsule->SetRadius(uniform(0.05f, 0.8f));
        capsule->SetHeight(uniform(0.1f, 3));
        capsule->SetDirection(k % 3);
        c = capsule;
      } else {
        CharacterController* controller = go->AddComponent<CharacterController>();
        controller->SetRadius(uniform(0.2f, 0.5f));
        controller->SetHeight(uniform(1.0f, 2.0f));
        c = controller;
      }
      placed.push_back(go);
      shapes.push_back(c);
    }
    for (int q = 0; q < 150; ++q) {
      SCOPED_TRACE(q);
      const float radius = q % 7 == 0 ? uniform(2, 6) : uniform(0.05f, 1.5f);
      const Vector3 axis = q % 2 == 0 ? Vector3::zero() : vary(1.0f);
      Vector3 center = origin + vary(4.0f);
      if (q % 3 != 0) {
        // Within a few centimetres of touching one shape (from outside or in).
        Collider* shape = shapes[static_cast<std::size_t>(q) % shapes.size()];
        const Vector3 surface = shape->ClosestPoint(center);
        Vector3 out = center - surface;
        if (out.sqrMagnitude() < 1e-8f) out = Vector3::up();
        out.Normalize();
        center = surface + out * (radius + uniform(-0.04f, 0.04f));
        ++near;
      }
      std::vector<Collider*> plain, direct;
      detail::directOverlapTests = false;
      world.Overlap(center - axis, center + axis, radius, all, plain, 1000);
      detail::directOverlapTests = true;
      world.Overlap(center - axis, center + axis, radius, all, direct, 1000);
      ASSERT_EQ(direct, plain);
      found += static_cast<int>(plain.size());
      missed += static_cast<int>(shapes.size() - plain.size());
    }
    for (GameObject* go : placed) DestroyImmediate(go);
  }
  EXPECT_GT(found, 2000);
  EXPECT_GT(missed, 20000);
  EXPECT_GT(near, 3000);
}

// A step's box updates give a collider object whose pose and shape stayed as they were its box again without working
// it out: the broadphase must come out as Bullet's own updates leave it, box for box, stage for stage, pair for pair,
// while the objects are moved (often to where they were), reshaped and left alone between updates and pair updates.
TEST(DynamicsWorldTest, BoxUpdatesOfUnmovedCollidersLeaveTheBroadphaseAsBulletsOwnDo) {
  std::mt19937 rng(11);
  auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  struct World {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
  };
  World plain, ours;
  plain.broadphase = std::make_unique<btDbvtBroadphase>();
  plain.world = std::make_unique<btDiscreteDynamicsWorld>(&plain.dispatcher, plain.broadphase.get(), &plain.solver,
                                                          &plain.config);
  ours.broadphase = std::make_unique<detail::Broadphase>();
  ours.world = std::make_unique<detail::DynamicsWorld>(&ours.dispatcher, ours.broadphase.get(), &ours.solver,
                                                       &ours.config);
  for (World* w : {&plain, &ours}) {
    w->broadphase->m_fupdates = 0;
    w->world->setForceUpdateAllAabbs(false);
  }
  std::vector<btTransform> poses;
  constexpr int kColliders = 24;
  constexpr int kBodies = 6;
  for (int i = 0; i < kColliders + kBodies; ++i) {
    const btTransform pose(btQuaternion(btVector3(0, 1, 0), uniform(0, 3)),
                           btVector3(uniform(-6, 6), uniform(0, 2), uniform(-6, 6)));
    const float r = uniform(0.3f, 0.6f), h = uniform(0.5f, 1.5f);
    poses.push_back(pose);
    for (World* w : {&plain, &ours}) {
      if (i < kColliders) {
        // A controller's object: kinematic, never asleep, moved only from outside.
        w->shapes.push_back(std::make_unique<btCapsuleShape>(r, h));
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(w->shapes.back().get());
        o->setWorldTransform(pose);
        o->setUserIndex(detail::kColliderObject);
        o->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
        o->forceActivationState(DISABLE_DEACTIVATION);
        w->world->addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                                     btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        w->objects.push_back(std::move(o));
      } else {
        w->shapes.push_back(std::make_unique<btSphereShape>(r));
        auto b = std::make_unique<btRigidBody>(1.0f, nullptr, w->shapes.back().get(), btVector3(1, 1, 1));
        b->setWorldTransform(pose);
        b->setUserIndex(detail::kBodyObject);
        b->forceActivationState(DISABLE_DEACTIVATION);
        w->world->addRigidBody(b.get());
        w->objects.push_back(std::move(b));
      }
    }
  }
  auto same = [](const btVector3& x, const btVector3& y) { return x.x() == y.x() && x.y() == y.y() && x.z() == y.z(); };
  int reused = 0;
  for (int step = 0; step < 4000; ++step) {
    SCOPED_TRACE(step);
    const int op = static_cast<int>(rng() % 16);
    const std::size_t i = rng() % poses.size();
    if (op < 4) {
      // Moved: a little, far, or written where it already is.
      const float reach = op == 0 ? 0.0f : op == 1 ? 0.04f : op == 2 ? 0.3f : 5.0f;
      poses[i].setOrigin(poses[i].getOrigin() + btVector3(uniform(-reach, reach), 0, uniform(-reach, reach)));
      for (World* w : {&plain, &ours}) w->objects[i]->setWorldTransform(poses[i]);
    } else if (op == 4 && i < kColliders) {
      // Reshaped: a new shape of another size (as a resized collider gets).
      const float r = uniform(0.3f, 0.6f), h = uniform(0.5f, 1.5f);
      for (World* w : {&plain, &ours}) {
        w->shapes[i] = std::make_unique<btCapsuleShape>(r, h);
        w->objects[i]->setCollisionShape(w->shapes[i].get());
      }
    } else if (op < 12) {
      for (World* w : {&plain, &ours}) w->world->updateAabbs();
      for (std::size_t k = 0; k < kColliders; ++k) {
        const btCollisionObject& o = *ours.objects[k];
        reused += o.getUserIndex3() == o.getUpdateRevisionInternal() ? 1 : 0;
      }
    } else if (op < 14) {
      for (World* w : {&plain, &ours}) w->broadphase->calculateOverlappingPairs(&w->dispatcher);
    } else {
      // One box update of its own, as a moved collider's sync makes.
      plain.world->updateSingleAabb(plain.objects[i].get());
      static_cast<detail::DynamicsWorld*>(ours.world.get())->UpdateAabb(ours.objects[i].get());
    }
    for (std::size_t k = 0; k < poses.size(); ++k) {
      const auto* pa = static_cast<const btDbvtProxy*>(plain.objects[k]->getBroadphaseHandle());
      const auto* pb = static_cast<const btDbvtProxy*>(ours.objects[k]->getBroadphaseHandle());
      ASSERT_EQ(pa->stage, pb->stage) << k;
      ASSERT_TRUE(same(pa->m_aabbMin, pb->m_aabbMin) && same(pa->m_aabbMax, pb->m_aabbMax)) << k;
      ASSERT_TRUE(same(pa->leaf->volume.Mins(), pb->leaf->volume.Mins()) &&
                  same(pa->leaf->volume.Maxs(), pb->leaf->volume.Maxs()))
          << k;
    }
    ASSERT_EQ(plain.broadphase->m_stageCurrent, ours.broadphase->m_stageCurrent);
    const btBroadphasePairArray& pa = plain.broadphase->getOverlappingPairCache()->getOverlappingPairArray();
    const btBroadphasePairArray& pb = ours.broadphase->getOverlappingPairCache()->getOverlappingPairArray();
    ASSERT_EQ(pa.size(), pb.size());
    auto index = [](const World& w, const btBroadphaseProxy* p) {
      for (std::size_t k = 0; k < w.objects.size(); ++k)
        if (w.objects[k]->getBroadphaseHandle() == p) return static_cast<long>(k);
      return -1L;
    };
    for (int k = 0; k < pa.size(); ++k) {
      ASSERT_EQ(index(plain, pa[k].m_pProxy0), index(ours, pb[k].m_pProxy0)) << k;
      ASSERT_EQ(index(plain, pa[k].m_pProxy1), index(ours, pb[k].m_pProxy1)) << k;
    }
  }
  // Most updates found the box still current.
  EXPECT_GT(reused, 10000);
  for (World* w : {&plain, &ours}) {
    for (auto& o : w->objects) w->world->removeCollisionObject(o.get());
  }
}

}  // namespace
}  // namespace engine
