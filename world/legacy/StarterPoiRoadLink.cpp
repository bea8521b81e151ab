/*
 * Samples a curved line between two world points and lays one road piece with two shoulders along
 * each stretch. BuildIfNeeded walks the curve, passing each stretch's end on as the next one's
 * start, and BuildSegment turns such a pair into three cubes.
 */
#include "world/legacy/StarterPoiRoadLink.h"

#include <algorithm>

#include "engine/math/Mathf.h"
#include "engine/text/Format.h"
#include "world/legacy/LegacyBuild.h"

namespace Zor::World {

namespace {

using engine::Mathf;
using engine::Vector3;

constexpr std::string_view kRootName = "GeneratedRoad";

}  // namespace

void StarterPoiRoadLink::BuildIfNeeded() {
  engine::GameObject* host = gameObject();
  if (LegacyBuild::Child(host, kRootName)) return;
  engine::Transform* root = LegacyBuild::Empty(host->transform(), std::string(kRootName), Vector3::zero())->transform();
  const auto roadMaterial = MakeMaterial({0.19f, 0.18f, 0.16f});
  const auto edgeMaterial = MakeMaterial({0.58f, 0.50f, 0.34f});

  // A single segment would only sample t = 1, where the bend is zero, and come out straight.
  const int n = std::max(2, segments);
  const Vector3 v = end - start;
  const float length = v.magnitude();
  // For coinciding ends a zero direction avoids dividing by zero; it also makes side zero, so the
  // bend disappears.
  const Vector3 dir = length > 0.00001f ? v / length : Vector3::zero();
  const Vector3 side = Vector3::Cross(Vector3::up(), dir);
  Vector3 prev = start;
  for (int i = 0; i < n; ++i) {
    const float t = static_cast<float>(i + 1) / static_cast<float>(n);
    // The sine is zero at both ends, so the chain still meets start and end. At t = 1/7 the offset
    // is about 6.07 m.
    const Vector3 p = start + v * Mathf::Clamp01(t) + side * 14.0f * Mathf::Sin(Mathf::PI * t);
    BuildSegment(root, prev, p, roadMaterial, edgeMaterial, i);
    prev = p;
  }
}

void StarterPoiRoadLink::BuildSegment(engine::Transform* root, const Vector3& a, const Vector3& b,
                                      const std::shared_ptr<engine::Material>& road,
                                      const std::shared_ptr<engine::Material>& edge, int index) {
  const Vector3 d = b - a;
  const float length = d.magnitude();
  // Stretches shorter than about 3.2 cm have no reliable direction and keep the identity rotation,
  // which also avoids dividing by a zero length.
  const engine::Quaternion rotation = d.sqrMagnitude() > 0.001f
                                          ? engine::Quaternion::LookRotation(d / length, Vector3::up())
                                          : engine::Quaternion::identity();
  const Vector3 middle = (a + b) / 2.0f;
  // The extra 0.6 m pushes each piece 0.3 m past both ends, so neighbours overlap where the road
  // turns.
  LegacyBuild::WorldCube(root, "Road_" + engine::FormatInt(index, 2), middle, rotation,
                         {roadWidth, 0.08f, length + 0.6f}, road);
  const Vector3 right = rotation * Vector3::right();
  for (int s = -1; s <= 1; s += 2) {
    // Left comes first, then right. At the default width the centres lie 8 / 2 + 0.6 = 4.6 m from
    // the middle.
    LegacyBuild::WorldCube(root, "Shoulder", middle + right * static_cast<float>(s) * (roadWidth / 2.0f + 0.6f),
                           rotation, {1.0f, 0.05f, length + 0.6f}, edge);
  }
}

std::shared_ptr<engine::Material> StarterPoiRoadLink::MakeMaterial(const engine::Color& color) {
  return LegacyBuild::PlainMaterial(color);
}

}  // namespace Zor::World
