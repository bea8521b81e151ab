#include "engine/core/Transform.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

class TransformTest : public testing::EngineTest {};

/// The world matrix the plain way: the local TRS matrices multiplied from the root down.
Matrix4x4 PlainWorld(const Transform* t) {
  const Matrix4x4 local = Matrix4x4::TRS(t->localPosition(), t->localRotation(), t->localScale());
  return t->parent() ? PlainWorld(t->parent()) * local : local;
}

void ExpectSame(const Vector3& a, const Vector3& b) {
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.z, b.z);
}

TEST_F(TransformTest, WorldMatricesAndInverseMappingsMatchThePlainMatrixProducts) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> coord(-20.0f, 20.0f);
  std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
  std::uniform_real_distribution<float> scale(-2.5f, 2.5f);
  std::vector<Transform*> nodes;
  for (int i = 0; i < 60; ++i) {
    Transform* parent = nodes.empty() || i % 9 == 0 ? nullptr : nodes[rng() % nodes.size()];
    auto* go = GameObject::Create("Node", parent);
    nodes.push_back(go->transform());
  }
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    for (int k = 0; k < 8; ++k) {  // change a few poses, each way a caller can
      Transform* t = nodes[rng() % nodes.size()];
      const Vector3 p(coord(rng), coord(rng), coord(rng));
      const Quaternion q = Quaternion::Euler(angle(rng), angle(rng), angle(rng));
      switch (rng() % 6) {
        case 0:
          t->SetLocalPositionAndRotation(p, q);
          break;
        case 1:
          t->SetPositionAndRotation(p, q);
          break;
        case 2:
          t->SetLocalScale({scale(rng), scale(rng), scale(rng)});
          break;
        case 3:
          t->SetLocalScale(rng() % 2 ? Vector3(0.0f, 1.0f, 1.0f) : Vector3::one());  // a singular world matrix below
          break;
        case 4:
          t->SetPosition(p);
          break;
        default:
          t->SetRotation(q);
          break;
      }
    }
    for (const Transform* t : nodes) {
      const Matrix4x4 plain = PlainWorld(t);
      const Matrix4x4 world = t->localToWorldMatrix();
      for (int i = 0; i < 16; ++i) EXPECT_EQ(world[i], plain[i]) << "element " << i;
      const Matrix4x4 inverse = plain.inverse();
      const Vector3 v(coord(rng), coord(rng), coord(rng));
      ExpectSame(t->InverseTransformPoint(v), inverse.MultiplyPoint3x4(v));
      ExpectSame(t->InverseTransformVector(v), inverse.MultiplyVector(v));
      ExpectSame(t->TransformPoint(v), plain.MultiplyPoint3x4(v));
    }
  }
}

TEST_F(TransformTest, TheHierarchyVersionMovesWithChildrenOnly) {
  auto* a = GameObject::Create("A");
  auto* b = GameObject::Create("B");
  auto* c = GameObject::Create("C", a->transform());
  GameObject::Create("D", a->transform());
  struct Case {
    const char* what;
    std::function<void()> change;
    bool moves;
  };
  const Case cases[] = {
      {"a move", [&] { c->transform()->SetPosition({1, 2, 3}); }, false},
      {"a rename", [&] { c->SetName("C2"); }, false},
      {"a new root", [] { GameObject::Create("E"); }, false},
      {"a new child", [&] { GameObject::Create("F", b->transform()); }, true},
      {"a re-parent", [&] { c->transform()->SetParent(b->transform()); }, true},
      {"to the roots", [&] { c->transform()->SetParent(nullptr); }, true},
      {"a reorder", [&] { a->transform()->GetChild(0)->SetAsLastSibling(); }, true},
      {"a destroy, before the frame ends", [&] { Destroy(b->transform()->GetChild(0)->gameObject()); }, false},
      {"the frame's end", [&] { Step(); }, true},
      {"a child freed at once", [&] { DestroyImmediate(a->transform()->GetChild(0)->gameObject()); }, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::uint64_t before = Transform::HierarchyVersion();
    k.change();
    EXPECT_EQ(Transform::HierarchyVersion() != before, k.moves);
  }
}

}  // namespace
}  // namespace engine
