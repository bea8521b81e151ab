/*
 * Lays two curved chains under one generated root. Build checks for the root first, so a repeated
 * call leaves the chains and the material as they are.
 */
#include "world/legacy/DryfieldRoadLinks.h"

#include "world/legacy/LegacyBuild.h"
#include "world/legacy/LegacyRoadChain.h"

namespace Zor::World {

namespace {
constexpr std::string_view kRootName = "GeneratedDryfieldRoads";
}

void DryfieldRoadLinks::Build() {
  engine::GameObject* host = gameObject();
  if (LegacyBuild::Child(host, kRootName)) return;
  engine::Transform* root =
      LegacyBuild::Empty(host->transform(), std::string(kRootName), engine::Vector3::zero())->transform();
  // BuildRoad reads this member, so it has to be set before the two calls.
  road = Mat({0.23f, 0.22f, 0.20f});
  BuildRoad(root, {-60.0f, 0.04f, 35.0f}, {105.0f, 0.04f, 92.0f}, 7.0f, 13);
  BuildRoad(root, {72.0f, 0.04f, -48.0f}, {105.0f, 0.04f, 92.0f}, 6.5f, 10);
}

void DryfieldRoadLinks::BuildRoad(engine::Transform* root, const engine::Vector3& a, const engine::Vector3& b,
                                  float width, int segments) {
  // At a quarter of the way the offset is x 5.66, z 3; at half way x 8, z 0.
  LegacyRoadChain::Build(root, a, b, width, segments, {{8.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 3.0f}}, "RoadSegment", road,
                         0.8f);
}

std::shared_ptr<engine::Material> DryfieldRoadLinks::Mat(const engine::Color& c) {
  return LegacyBuild::PlainMaterial(c);
}

}  // namespace Zor::World
