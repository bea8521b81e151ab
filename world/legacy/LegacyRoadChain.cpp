/*
 * Walks from a to b in equal steps of t and spans each pair of neighbouring points with one cube,
 * carrying the last point forward.
 */
#include "world/legacy/LegacyRoadChain.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "world/legacy/LegacyBuild.h"

namespace Zor::World {

using engine::Mathf;
using engine::Vector3;

void LegacyRoadChain::Build(engine::Transform* parent, const Vector3& a, const Vector3& b, float width, int segments,
                            const Offset& off, const std::string& name,
                            const std::shared_ptr<engine::Material>& material, float extra) {
  Vector3 prev = a;
  for (int i = 1; i <= segments; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(segments);
    // From (0, 0, 0) to (0, 0, 100) with a bend of (8, 0, 0), t = 0.5 gives (8, 0, 50).
    const Vector3 p = a + (b - a) * Mathf::Clamp01(t) + off.bend * Mathf::Sin(Mathf::PI * t) +
                      off.wave * Mathf::Sin(2.0f * Mathf::PI * t);
    const Vector3 delta = p - prev;
    const float length = delta.magnitude();
    const Vector3 direction = length > 0.00001f ? delta / length : Vector3::zero();
    // The cube is centred, so half of the extra sticks out at each end: 0.8 gives 0.4 m, also
    // beyond a and b.
    LegacyBuild::WorldCube(parent, name, (prev + p) / 2.0f, engine::Quaternion::LookRotation(direction, Vector3::up()),
                           Vector3(width, 0.12f, length + extra), material);
    prev = p;
  }
}

}  // namespace Zor::World
