#include "engine/physics/PhysicsWorldImpl.h"

#include <gtest/gtest.h>

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include <cmath>
#include <random>
#include <vector>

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

}  // namespace
}  // namespace engine
